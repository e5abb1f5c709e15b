// The host's side of the plug-in contract: the records the host hands to a
// plug-in and the table of services it offers.
//
// The host is closed. Only what a plug-in relies on is declared here, at the
// byte offsets the host uses (64-bit pointers); everything in between is
// padding the plug-in must neither read nor write. Each offset is pinned with
// a static_assert, so a change to a record that would move a field breaks the
// build instead of corrupting host memory at run time.
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 8, "the host interface is defined for 64-bit pointers only");

// Four-character codes are 32-bit integers, first character in the most
// significant byte: FourCharCode("cntl") == 0x636E746C.
constexpr uint32_t FourCharCode(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}

struct HostCallbacks;
struct ActorInfo;

// Opaque host handles.
typedef struct OpaqueActorRef* ActorRef;
typedef struct OpaqueMessageReceiver* MessageReceiverHandle;

// First argument of every callback. Only the service table is read.
struct TolvaneParameters {
    uint8_t mHostReserved[16];
    HostCallbacks* mCallbacks;  // offset 16
};
static_assert(offsetof(TolvaneParameters, mCallbacks) == 16, "TolvaneParameters layout");

// A host string record: the NUL-terminated characters begin at offset 8.
// The host allocates the record as large as the text needs; strData is
// declared with one element only to give it a place.
struct HostString {
    uint8_t mHostReserved[8];
    char strData[1];  // offset 8
};
static_assert(offsetof(HostString, strData) == 8, "HostString layout");

enum : int16_t {
    kIntegerType = 2,
    kStringType = 6,
};

// A property value: a 16-bit type tag and a 64-bit payload.
struct Value {
    int16_t type;  // offset 0
    uint8_t mPadding[6];
    union {
        int64_t ivalue;     // kIntegerType
        HostString* str;    // kStringType
        uint64_t timecode;  // a timecode, opaque to the plug-in
    } u;                    // offset 8
};
static_assert(sizeof(Value) == 16, "Value is 16 bytes");
static_assert(offsetof(Value, type) == 0, "Value layout");
static_assert(offsetof(Value, u) == 8, "Value layout");

// Passed through to the host only.
struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// A picture record, defined and filled by the host.
struct PictureInfo {
    uint8_t mLoaded;  // offset 0: nonzero once the host has loaded the picture
    uint8_t mHostReserved[23];
    int16_t mDimension1;  // offset 24
    int16_t mDimension2;  // offset 26
    uint8_t mHostReserved2[36];
};
static_assert(offsetof(PictureInfo, mLoaded) == 0, "PictureInfo layout");
static_assert(offsetof(PictureInfo, mDimension1) == 24, "PictureInfo layout");
static_assert(offsetof(PictureInfo, mDimension2) == 26, "PictureInfo layout");

// ---------------------------------------------------------------------------
// Callbacks a plug-in hands to the host in ActorInfo. Property kind 2 is an
// output; properties are numbered from 1 within their kind.

typedef char* (*GetParameterStringProc)(TolvaneParameters*, ActorInfo*);
typedef void (*GetHelpStringProc)(TolvaneParameters*, ActorInfo*, uint8_t inPropertyType, uint16_t inPropertyIndex,
                                  char* outHelpString, uint32_t inMaxCharacters);
typedef void (*CreateActorProc)(TolvaneParameters*, ActorInfo*);
typedef void (*DisposeActorProc)(TolvaneParameters*, ActorInfo*);
typedef void (*ActivateActorProc)(TolvaneParameters*, ActorInfo*, uint8_t inActivate);
typedef void (*HandlePropertyChangeValueProc)(TolvaneParameters*, ActorInfo*, uint16_t inPropertyIndex,
                                              Value* inOldValue, Value* inNewValue, uint8_t inFirstTime);
typedef bool (*PropertyValueToStringProc)(TolvaneParameters*, ActorInfo*, uint8_t inPropertyType,
                                          uint16_t inPropertyIndex, Value* inValue, char* outString);
typedef bool (*PropertyStringToValueProc)(TolvaneParameters*, ActorInfo*, uint8_t inPropertyType,
                                          uint16_t inPropertyIndex, const char* inString, Value* outValue);
typedef bool (*GetActorDefinedAreaProc)(TolvaneParameters*, ActorInfo*, int16_t* outFirst, int16_t* outSecond,
                                        int16_t* outThird, int16_t* outFourth);
typedef void (*DrawActorDefinedAreaProc)(TolvaneParameters*, ActorInfo*, void* inContext, int16_t inSelector,
                                         int16_t inSecondSelector, Rect* inArea, Rect* inSecondArea, uint8_t inFlag);

// The message receiver registered with CreateMessageReceiver; refCon last.
typedef int32_t (*MessageReceiverProc)(TolvaneParameters*, uint32_t inMessage, uint16_t inSubMessage, uint8_t* inData,
                                       uint32_t inDataSize, void* inRefCon);

// The plug-in's one exported entry point.
typedef void (*GetActorInfoProc)(void* inParameters, ActorInfo* outActorInfo);

// One per actor instance, owned by the host.
struct ActorInfo {
    uint32_t mClass;  // 0
    uint32_t mHostReserved0;
    uint32_t mID;       // 8
    uint32_t mVersion;  // 12
    uint32_t mFlags;    // 16
    uint32_t mHostReserved1;
    const char* mName;  // 24
    uint8_t mHostReserved2[8];
    ActorRef mActorRef;  // 40
    uint8_t mHostReserved3[592 - 48];
    void* mActorDataPtr;  // 592
    uint8_t mHostReserved4[624 - 600];
    GetParameterStringProc mGetParameterString;                // 624
    GetHelpStringProc mGetHelpString;                          // 632
    CreateActorProc mCreateActor;                              // 640
    DisposeActorProc mDisposeActor;                            // 648
    ActivateActorProc mActivateActor;                          // 656
    void* mHostSlot664;                                        // 664: left as the host set it
    HandlePropertyChangeValueProc mHandlePropertyChangeValue;  // 672
    void* mSlot680;                                            // 680: null
    void* mSlot688;                                            // 688: null
    PropertyValueToStringProc mPropertyValueToString;          // 696
    PropertyStringToValueProc mPropertyStringToValue;          // 704
    void* mHostSlot712;                                        // 712: left as the host set it
    GetActorDefinedAreaProc mGetActorDefinedArea;              // 720
    DrawActorDefinedAreaProc mDrawActorDefinedArea;            // 728
    void* mSlot736;                                            // 736..760: null
    void* mSlot744;
    void* mSlot752;
    void* mSlot760;
};
static_assert(offsetof(ActorInfo, mClass) == 0, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mID) == 8, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mVersion) == 12, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mFlags) == 16, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mName) == 24, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mActorRef) == 40, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mActorDataPtr) == 592, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mGetParameterString) == 624, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mGetHelpString) == 632, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mCreateActor) == 640, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mDisposeActor) == 648, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mActivateActor) == 656, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mHostSlot664) == 664, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mHandlePropertyChangeValue) == 672, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mSlot680) == 680, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mSlot688) == 688, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mPropertyValueToString) == 696, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mPropertyStringToValue) == 704, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mHostSlot712) == 712, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mGetActorDefinedArea) == 720, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mDrawActorDefinedArea) == 728, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mSlot736) == 736, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mSlot744) == 744, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mSlot752) == 752, "ActorInfo layout");
static_assert(offsetof(ActorInfo, mSlot760) == 760, "ActorInfo layout");
static_assert(sizeof(ActorInfo) == 768, "ActorInfo size");

// ---------------------------------------------------------------------------
// Services the host offers, by byte offset in its table.

typedef MessageReceiverHandle (*CreateMessageReceiverProc)(MessageReceiverProc inReceiver, int32_t inZero,
                                                           uint32_t inMessageMask, ActorInfo* inActorInfo,
                                                           int32_t inZero2, void* inRefCon);
typedef void (*DisposeMessageReceiverProc)(MessageReceiverHandle inReceiver);
typedef void (*SetOutputPropertyValueProc)(ActorRef inActor, uint32_t inOutputIndex, Value* inValue);
typedef Value* (*GetPropertyValueProc)(ActorRef inActor, uint32_t inOutputIndex);
typedef int32_t (*GetPropertyHelpIndexProc)(ActorRef inActor, uint8_t inPropertyType, uint16_t inPropertyIndex);
typedef void* (*AllocateMemoryProc)(uint64_t inSize, int32_t inZeroFill);
typedef void (*DisposeMemoryProc)(void* inBlock);
typedef int32_t (*FindStringInListProc)(int32_t inCount, const char* const* inList, const char* inText);
typedef void (*AssertFailedProc)(const char* inExpression, const char* inActorName, int32_t inLine);
typedef void (*LoadActorPictureProc)(ActorInfo* inActorInfo, int32_t inZero, PictureInfo* ioPicture);
typedef void (*DrawActorPictureProc)(ActorInfo* inActorInfo, uint8_t inFlag, Rect* inArea, PictureInfo* inPicture);
typedef void (*MakeStringValueProc)(const char* inText, Value* ioValue);
typedef void (*ReleaseValueProc)(Value* ioValue);
typedef bool (*GetDocumentFolderPathProc)(ActorRef inActor, int32_t inBufferSize, char* outPath);
typedef void (*TimecodeToSecondsProc)(ActorInfo* inActorInfo, int32_t inZero, uint64_t inTimecode, int32_t* outIgnored,
                                      int32_t inZero2, int32_t inZero3, float* outSeconds);

// Every slot of the table is one pointer; kHostCallbackSlots of them.
constexpr size_t kHostCallbackSlots = 0x800 / 8 + 1;

struct HostCallbacks {
    void* mSlot000;
    CreateMessageReceiverProc mCreateMessageReceiver;    // 0x008
    DisposeMessageReceiverProc mDisposeMessageReceiver;  // 0x010
    void* mSlots018[(0x038 - 0x018) / 8];
    SetOutputPropertyValueProc mSetOutputPropertyValue;  // 0x038
    GetPropertyValueProc mGetPropertyValue;              // 0x040
    void* mSlots048[(0x0B8 - 0x048) / 8];
    GetPropertyHelpIndexProc mGetPropertyHelpIndex;  // 0x0B8
    void* mSlots0C0[(0x118 - 0x0C0) / 8];
    AllocateMemoryProc mAllocateMemory;      // 0x118
    DisposeMemoryProc mDisposeMemory;        // 0x120
    FindStringInListProc mFindStringInList;  // 0x128
    void* mSlots130[(0x160 - 0x130) / 8];
    AssertFailedProc mAssertFailed;          // 0x160
    LoadActorPictureProc mLoadActorPicture;  // 0x168
    DrawActorPictureProc mDrawActorPicture;  // 0x170
    void* mSlots178[(0x310 - 0x178) / 8];
    MakeStringValueProc mMakeStringValue;  // 0x310
    ReleaseValueProc mReleaseValue;        // 0x318
    void* mSlots320[(0x4B8 - 0x320) / 8];
    GetDocumentFolderPathProc mGetDocumentFolderPath;  // 0x4B8
    void* mSlots4C0[(0x800 - 0x4C0) / 8];
    TimecodeToSecondsProc mTimecodeToSeconds;  // 0x800
};
static_assert(offsetof(HostCallbacks, mCreateMessageReceiver) == 0x008, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mDisposeMessageReceiver) == 0x010, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mSetOutputPropertyValue) == 0x038, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mGetPropertyValue) == 0x040, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mGetPropertyHelpIndex) == 0x0B8, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mAllocateMemory) == 0x118, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mDisposeMemory) == 0x120, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mFindStringInList) == 0x128, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mAssertFailed) == 0x160, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mLoadActorPicture) == 0x168, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mDrawActorPicture) == 0x170, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mMakeStringValue) == 0x310, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mReleaseValue) == 0x318, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mGetDocumentFolderPath) == 0x4B8, "HostCallbacks layout");
static_assert(offsetof(HostCallbacks, mTimecodeToSeconds) == 0x800, "HostCallbacks layout");
static_assert(sizeof(HostCallbacks) == kHostCallbackSlots * sizeof(void*), "HostCallbacks size");
