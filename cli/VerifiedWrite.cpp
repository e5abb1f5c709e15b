#include "cli/VerifiedWrite.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <system_error>

#include "cli/FileWording.h"
#include "cli/PathText.h"
#include "subtitles/SubtitleFile.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

std::string TemporaryName(const fs::path& folder, const std::string& stem, std::string_view suffix) {
    std::random_device random;
    char tag[32];
    // Hidden, and named as the module loads it: in the target's format
    // where the target's name is one the module reads, else in the format
    // written.
    std::snprintf(tag, sizeof tag, ".fix-%08x-", static_cast<unsigned>(random()));
    std::string name = tag + stem;
    if (subtitles::FindFormat(name) == nullptr) name += suffix;
    return ArgumentOf(folder / PathOfArgument(name));
}

// Writes a new file; false with the system's reason in `problem`.
bool WriteNewFile(const std::string& path, std::string_view bytes, std::string& problem) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        problem = Reason(errno != 0 ? errno : EACCES);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!ok) problem = Reason(errno != 0 ? errno : EIO);
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        problem = Reason(errno != 0 ? errno : EIO);
    }
    return ok;
}

// WriteVerified of `bytes`; `owned`, when given, holds them and is freed
// once they are in the temporary file, unless the write is in place.
bool WriteThenVerify(const WriteRequest& request, std::string_view bytes, std::string* owned,
                     const std::function<bool(const std::string& path, std::string& problem)>& verify,
                     std::string& written, std::string& problem) {
    written.clear();
    std::error_code error;
    // The file replaced: what a symbolic link names, so that the link stays.
    fs::path replaced = PathOfArgument(request.target);
    if (!request.target.empty() && fs::is_symlink(fs::symlink_status(replaced, error))) {
        const fs::path real = fs::canonical(replaced, error);
        if (!error) replaced = real;
        error.clear();
    }
    fs::path folder;
    if (request.target.empty()) {
        folder = fs::temp_directory_path(error);
        if (error) folder = ".";
    } else {
        folder = replaced.parent_path();
        if (folder.empty()) folder = ".";
    }
    const std::string temporary = TemporaryName(
        folder, request.target.empty() ? "cuewright" + std::string(request.suffix) : ArgumentOf(replaced.filename()),
        request.suffix);
    std::string reason;
    if (!WriteNewFile(temporary, bytes, reason)) {
        fs::remove(PathOfArgument(temporary), error);
        problem = "cannot write in the folder " + Quoted(ArgumentOf(folder)) + ": " + reason;
        return false;
    }
    auto discard = [&] {
        std::error_code ignored;
        fs::remove(PathOfArgument(temporary), ignored);
    };
    if (owned != nullptr && !request.inPlace) {
        std::string().swap(*owned);
        bytes = std::string_view();
    }
    try {
        if (!verify(temporary, problem)) {
            discard();
            return false;
        }
    } catch (const std::exception& e) {
        discard();
        problem = std::string("the module could not load the repaired file: ") + e.what();
        return false;
    }
    if (request.target.empty() || request.dryRun || (request.inPlace && bytes == request.originalBytes)) {
        discard();
        return true;
    }
    std::string original;
    if (request.inPlace) {
        // The original is kept under the name the user gave, FILE.orig: a
        // second name for the very file (its bytes, times and permissions),
        // or a copy where the folder takes no second name.
        original = request.target + ".orig";
        fs::create_hard_link(replaced, PathOfArgument(original), error);
        if (error) {
            error.clear();
            fs::copy_file(replaced, PathOfArgument(original), fs::copy_options::none, error);
        }
        if (error) {
            discard();
            problem = "cannot keep the original as " + Quoted(original) + ": " + error.message();
            return false;
        }
    }
    // The replaced file's permissions carry over.
    std::error_code ignored;
    if (fs::exists(replaced, ignored)) {
        const fs::perms perms = fs::status(replaced, ignored).permissions();
        if (!ignored) fs::permissions(PathOfArgument(temporary), perms, ignored);
    }
    fs::rename(PathOfArgument(temporary), replaced, error);
    if (error) {
        discard();
        if (!original.empty()) fs::remove(PathOfArgument(original), ignored);
        problem = "cannot write " + Quoted(request.target) + ": " + error.message();
        return false;
    }
    written = request.target;
    return true;
}

}  // namespace

bool WriteVerified(const WriteRequest& request, const std::string& bytes,
                   const std::function<bool(const std::string& path, std::string& problem)>& verify,
                   std::string& written, std::string& problem) {
    return WriteThenVerify(request, bytes, nullptr, verify, written, problem);
}

bool WriteVerified(const WriteRequest& request, std::string&& bytes,
                   const std::function<bool(const std::string& path, std::string& problem)>& verify,
                   std::string& written, std::string& problem) {
    return WriteThenVerify(request, bytes, &bytes, verify, written, problem);
}

void WrittenJson(JsonWriter& json, const std::string& written) {
    json.key("written");
    if (written.empty())
        json.null();
    else
        json.value(Utf8OfArgument(written));
}

std::string TargetFormatProblem(std::string_view target, std::string_view written) {
    const subtitles::FormatRow* row = subtitles::FindFormat(target);
    if (row == nullptr || std::string_view(row->nameEnding) == written) return "";
    const auto name = [](std::string_view ending) { return ending == ".vtt" ? "WebVTT" : "SubRip"; };
    const std::string other(row->nameEnding);
    return "-o names a " + other + " file, which the actor reads as " + name(other) + ", but the file written is " +
           name(written) + "; name it " + std::string(written) + ", or make " + name(other) + " with cuewright convert";
}

}  // namespace cli
