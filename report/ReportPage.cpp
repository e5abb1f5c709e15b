#include "report/ReportPage.h"

#include <nlohmann/json.hpp>

#include <string_view>

namespace report {

extern const char kPageTemplate[];
extern const char kIndexTemplate[];

namespace {

using nlohmann::json;

// check's document, read whole. (The library's parser callback, which
// could skip the members the page does not show, scans the array an object
// ends in at each object's end: with it a page of 150,000 captions took
// three times as long.)
json Parse(const std::string& text) {
    json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded() || !document.is_object()) throw BadDocument{"not a JSON object"};
    return document;
}

const json& Member(const json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) throw BadDocument{std::string("no member \"") + key + "\""};
    return *found;
}

template <typename T>
T Get(const json& object, const char* key) {
    try {
        return Member(object, key).get<T>();
    } catch (const json::exception&) {
        throw BadDocument{std::string("member \"") + key + "\" of the wrong type"};
    }
}

// The file's encoding in words: check's own word when it gives one, else
// what its findings of the encoding kinds say.
std::string EncodingOf(const json& check) {
    const auto given = check.find("encoding");
    if (given != check.end() && given->is_string()) return given->get<std::string>();
    // No captions at all, not even an empty list: check could not read the file.
    if (Member(check, "captions").is_null()) return "unknown (the file was not read)";
    static const std::pair<const char*, const char*> kByKind[] = {
        {"utf-16", "UTF-16"},
        {"utf-32", "UTF-32"},
        {"invalid-utf-8", "not UTF-8"},
        {"utf-8-bom", "UTF-8 with a byte-order mark"},
    };
    for (const auto& [kind, words] : kByKind) {
        for (const json& f : Member(check, "findings")) {
            if (f.value("kind", "") == kind) return words;
        }
    }
    return "UTF-8";
}

// JSON that may stand inside a <script> element: every '<' (which JSON has
// only inside strings) written as an escape, so no "</script>" or "<!--"
// can end or disturb the element.
std::string ForScript(const json& data) {
    const std::string text = data.dump(-1, ' ', false, json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size() + text.size() / 64);
    for (char c : text) {
        if (c == '<') {
            out += "\\u003c";
        } else {
            out += c;
        }
    }
    return out;
}

std::string HtmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Whether `cuewright fix` makes a finding's repair: check says so in the
// fix's own words, the mark fix's help names as the one it acts on.
bool RepairedByFix(const std::string& fix) { return fix.find("(cuewright fix does this") != std::string::npos; }

std::string Fill(const char* templ, const std::string& title, const std::string& data) {
    std::string page = templ;
    const size_t t = page.find("@TITLE@");
    if (t != std::string::npos) page.replace(t, 7, HtmlEscaped(title));
    const size_t d = page.find("@DATA@");
    page.replace(d, 6, data);
    return page;
}

}  // namespace

std::string FilePage(const std::string& checkJson, const std::string& shellFile, FileRow& row) {
    const json check = Parse(checkJson);
    const json& actor = Member(check, "actor");
    const json& summary = Member(check, "summary");
    row.count = Get<int64_t>(actor, "count");
    row.error = Get<int64_t>(actor, "error");
    row.errorName = Get<std::string>(actor, "errorName");
    row.errors = Get<int64_t>(summary, "errors");
    row.warnings = Get<int64_t>(summary, "warnings");
    row.notes = Get<int64_t>(summary, "notes");
    row.exitStatus = Get<int>(check, "exitStatus");

    json data = json::object();
    data["schema"] = "cuewright-report/1";
    data["file"] = Get<std::string>(check, "file");
    data["path"] = Get<std::string>(check, "path");
    data["actor"] = {{"count", row.count}, {"error", row.error}, {"errorName", row.errorName}};
    data["encoding"] = EncodingOf(check);
    data["summary"] = {{"errors", row.errors}, {"warnings", row.warnings}, {"notes", row.notes}};
    data["exitStatus"] = row.exitStatus;
    data["shellFile"] = shellFile;

    // The captions the module loaded, in file order, as columns. A file the
    // actor reports an error for has none loaded, whatever its text holds.
    json index = json::array(), start = json::array(), end = json::array(), line = json::array(), text = json::array();
    const json& captions = Member(check, "captions");
    if (row.error == 0 && captions.is_array()) {
        for (const json& c : captions) {
            index.push_back(Get<std::string>(c, "index"));
            start.push_back(Get<int64_t>(c, "startMs"));
            end.push_back(Get<int64_t>(c, "endMs"));
            line.push_back(Get<int64_t>(c, "timingLine"));
            text.push_back(Get<std::string>(c, "text"));
        }
    }
    data["captions"] = {{"index", std::move(index)},
                        {"start", std::move(start)},
                        {"end", std::move(end)},
                        {"line", std::move(line)},
                        {"text", std::move(text)}};

    // The findings with what the page shows of them; the captions each
    // names by position.
    json findings = json::array();
    for (const json& f : Member(check, "findings")) {
        json positions = json::array();
        const auto refs = f.find("captions");
        if (refs != f.end() && refs->is_array()) {
            for (const json& ref : *refs) positions.push_back(Get<int64_t>(ref, "position"));
        }
        const json& at = Member(f, "line");
        const std::string fix = Get<std::string>(f, "fix");
        json details = json::array();
        const auto given = f.find("details");
        if (given != f.end() && given->is_array()) {
            for (const json& d : *given) {
                if (d.is_string()) details.push_back(d);
            }
        }
        findings.push_back({{"kind", Get<std::string>(f, "kind")},
                            {"severity", Get<std::string>(f, "severity")},
                            {"line", at.is_number() ? at : json(nullptr)},
                            {"message", Get<std::string>(f, "message")},
                            {"effect", f.value("effect", "")},
                            {"details", std::move(details)},
                            {"fix", fix},
                            {"byFix", RepairedByFix(fix)},
                            {"captions", std::move(positions)}});
    }
    data["findings"] = std::move(findings);
    return Fill(kPageTemplate, data["file"].get<std::string>() + " - cuewright report", ForScript(data));
}

std::string IndexPage(const std::vector<FileRow>& rows) {
    json files = json::array();
    for (const FileRow& r : rows) {
        files.push_back({{"name", r.name},
                         {"page", r.page},
                         {"count", r.count},
                         {"error", r.error},
                         {"errorName", r.errorName},
                         {"errors", r.errors},
                         {"warnings", r.warnings},
                         {"notes", r.notes},
                         {"exitStatus", r.exitStatus}});
    }
    return Fill(kIndexTemplate, "cuewright report", ForScript(json{{"schema", "cuewright-index/1"}, {"files", files}}));
}

}  // namespace report
