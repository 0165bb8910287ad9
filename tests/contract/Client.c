// The module as seen by a host that shares no header with it, and knows only slot numbers, offsets and GUIDs.
// A slot that slipped in include/qrw/ slips for the module and the stand-in host alike, and shows only here.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// A method of unspecified signature. It must be cast to its real type before a call, as the two
// slot macros do.
typedef void (*Slot)(void);

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// COM methods use this calling convention on Windows, and on 32-bit builds a mismatch would upset
// the stack.
#define METHOD __stdcall
#else
#include <dlfcn.h>
#define METHOD
#endif

#define COUNT(array) (sizeof(array) / sizeof *(array))
// An expression rather than a statement, so it can stand as the body of an if or else. A failed
// condition ends the program, so the code after it may rely on the condition.
#define CHECK(condition) ((condition) ? (void)0 : Fail(__LINE__, #condition))
/// The function in an object's slot, with the given types after the object's own.
#define SLOT(object, number, ...) ((int32_t(METHOD*)(void*, __VA_ARGS__))(*(const Slot**)(object))[number])
// For methods that take nothing but the object, since SLOT would leave a stray comma after void*
// in the parameter list.
#define PLAIN_SLOT(object, number) ((int32_t(METHOD*)(void*))(*(const Slot**)(object))[number])

enum { TYPE_INTEGER = 3, TYPE_BOOLEAN = 6, TYPE_DOUBLE = 7 };

// A setting can be reached in two ways: through its own getter and setter, or by its GUID through
// the general slots 16 and 17. Its two values differ from each other, so a value left over from
// one way can't pass for the other's.
typedef struct {
    const char* key;
    uint32_t type;
    int getterSlot; ///< The setter is in the next.
    /// One to write by slot and one by key: in range, and unlike those of the other settings.
    double values[2];
} Setting;

// What classes of the same sort share: the two type GUIDs in their class information, and the
// interfaces they have beyond the common ones. An unused second interface is null, which ends the
// list for CheckIids.
typedef struct {
    const char* classType[2];
    const char* iids[2];
} Kind;

// One class as the module must present it. Fields left out of an initializer are null or zero and
// switch off the matching check, except furtherGuid: without it the class information must hold
// the null GUID.
typedef struct {
    const char* name;
    const char* clsid;
    const Kind* kind;
    const char* furtherGuid;
    // The settings' slot numbers belong to the first of these interfaces, which CheckClass queries
    // before it tests them.
    const char* iids[2];
    const char* enableKey;
    // Zero means none, which can't be mistaken for a real getter because slot 0 is QueryInterface.
    int progressSinkSlot;
    Setting settings[11];
} Class;

static const char* const kCommonIids[] = {
    "00000000-0000-0000-C000-000000000046",
    "157DC845-FB6D-4073-971F-0596FA7719D2",
    "253D8C97-C578-4AE4-8FFD-9F7D71C9BFC0",
    "1CFD62CE-9928-4E5A-BA40-27835C4E9854",
};
// A second key for the enabled state, which must reach the same slots, 41 and 42, as the class's
// own enableKey.
static const char kSharedEnableKey[] = "3AD4CEFD-4EA7-4955-A867-232CD44DBEE1";

static const Kind kFilter = {{"9725CCBD-8D4B-49B5-BEF9-65C5580BFBA3", "3F8406EE-7F94-45AB-A54A-0DE04EF79A1E"},
                             {"5F8B5A57-32B0-4520-9759-43A64B931968"}};
static const Kind kBlendEffect = {{"D85BD498-8874-4F0D-9218-A26E2D3FA39A", "02257041-5DA3-48B5-B87B-5DEB09B5D70E"},
                                  {"5BF5E4A4-D548-4F4E-BD0D-3A80F66C2473", "A866D3B8-53A8-4AF9-B145-96A49636E301"}};
static const Kind kWaveEffect = {{"D85BD498-8874-4F0D-9218-A26E2D3FA39A", "89DAC3B8-B42F-42F7-ADB8-71B2252EC9BB"},
                                 {"5BF5E4A4-D548-4F4E-BD0D-3A80F66C2473", "B91457F8-888F-4F39-B7CC-0F5F321E03BB"}};

// The order counts, as CheckPackage compares entry i with the package's class i, and so does the
// spelling of the names, which are compared letter by letter. Slot numbers start from the
// beginning of the method table, inherited methods included. Booleans get values such as 4 and 5
// to show that they come back unchanged and not reduced to 0 or 1.
static const Class kClasses[] = {
    {.name = "Bilingual to monolingual",
     .clsid = "282EFD59-F419-45D0-AA99-9F79DE336605",
     .kind = &kFilter,
     .iids = {"9A116678-98D4-4B75-B658-0E78039E4A9C"},
     .enableKey = "EA707E0B-3EA3-42EE-A444-27DC3C8ED366",
     .settings = {{"508412EC-51A5-49DF-B605-27FC589DC43F", TYPE_INTEGER, 44, {1, 3}}}},
    {.name = "Audio normalization",
     .clsid = "73B7DBF3-D96C-4C8D-A20B-EE583B308BB4",
     .kind = &kFilter,
     .iids = {"9A5F5932-BB14-4295-8BD9-92D1E486D815"},
     .enableKey = "E2AF2A8D-F95B-4834-A4CA-7FE06F6C732B",
     .progressSinkSlot = 51,
     .settings = {{"4C3BFD6D-31D9-4E71-9183-1EA3E8FF6E98", TYPE_BOOLEAN, 44, {4, 5}},
                  {"054857E9-B1BB-4185-B9F5-CB5C63637A74", TYPE_DOUBLE, 46, {80.5, 70.5}},
                  {"6828C916-7713-48C3-99EA-23C10CE654CC", TYPE_DOUBLE, 49, {200.5, 300.5}}}},
    {.name = "Audio leveling",
     .clsid = "5B9545BB-9551-4A39-97A8-D967D92D48C5",
     .kind = &kFilter,
     .iids = {"D7D82769-8B7E-48B8-A862-8895C771ECDD"},
     .enableKey = "C96F0BE3-E7B0-4009-A110-7255B758C603",
     .progressSinkSlot = 67,
     .settings = {{"0150B404-CA0D-4814-90B8-E7C04380FF0E", TYPE_BOOLEAN, 44, {4, 5}},
                  {"10CC7648-28C8-4B63-A6CF-F44DE4371494", TYPE_INTEGER, 46, {0, 1}},
                  {"AD6D8F53-359D-4F01-AE98-83BD8D722FF5", TYPE_DOUBLE, 48, {-6.5, -7.5}},
                  {"59730E37-AF72-4E32-8A66-F0CBD3A9C073", TYPE_BOOLEAN, 50, {6, 7}},
                  {"2BC7AAD1-F566-43F6-80D6-4B322C7C41AE", TYPE_BOOLEAN, 52, {8, 9}},
                  {"26F165B8-E805-40EB-94F8-3CC9112B1A82", TYPE_DOUBLE, 54, {3.5, 4.5}},
                  {"03935D7E-CA16-4CAD-A245-FB57A5263AD2", TYPE_DOUBLE, 56, {-20.5, -21.5}},
                  {"B3EC7BC4-3275-425F-8C68-068145FE415E", TYPE_DOUBLE, 58, {30.5, 31.5}},
                  {"E6EDBD16-3A6E-44D3-AE72-2C0C492749DD", TYPE_DOUBLE, 60, {400.5, 401.5}},
                  {"A04F0722-BEB2-4B80-871B-8EBEB042448B", TYPE_INTEGER, 62, {50, 60}},
                  {"1B42336F-021F-4088-B0D4-689EE75008CC", TYPE_DOUBLE, 65, {1.5, 2.5}}}},
    {.name = "Audio fade-in",
     .clsid = "50493563-E0CB-45A8-9F24-FEEC93BA7AC8",
     .kind = &kFilter,
     .iids = {"DA469467-5017-4564-B19B-5E6A6C6E2FDA"},
     .enableKey = "69584E56-B60A-4A69-9177-1A470A2FF732",
     .settings = {{"6DDE3B1B-AE77-41F0-9EBA-EAF75A32A7FA", TYPE_INTEGER, 44, {100, 200}},
                  {"1E848C52-796C-4D0E-AB0A-08AEE77C77BD", TYPE_DOUBLE, 46, {2.5, 3.5}}}},
    {.name = "Audio fade-out",
     .clsid = "5DE2133A-C663-4272-8EE7-6A5AFB157162",
     .kind = &kFilter,
     .iids = {"D4EF83B6-295F-4C3D-9A14-C652D22356DE"},
     .enableKey = "237D18EB-9B47-444A-92AC-354B4C4BCC04",
     .settings = {{"F58B2538-C7DE-48F7-8C11-42AB6BE9ECAA", TYPE_INTEGER, 44, {100, 200}},
                  {"B3C8061C-E231-4621-B526-4744AABE9DAD", TYPE_DOUBLE, 46, {2.5, 3.5}}}},
    {.name = "Noise gate",
     .clsid = "3514816F-D9E0-4550-A726-A5CF411EBEB3",
     .kind = &kFilter,
     .iids = {"6B88A636-EF65-4BF8-B122-70E72224A12A"},
     .enableKey = "A4A11B4B-9071-4B90-8040-E5F1279150C9",
     .settings = {{"E9ADA195-E90A-4BF9-9DAD-B8DCB33D66F3", TYPE_DOUBLE, 44, {2.5, 3.5}},
                  {"DD94B9B7-9C05-4A72-93E4-E51F1F049404", TYPE_DOUBLE, 46, {20.5, 30.5}}}},
    {.name = "Audio noise reduction",
     .clsid = "35E09DDB-BD58-42C0-9247-8F886CC6895E",
     .kind = &kFilter,
     .iids = {"06107C14-F434-4030-AC01-8692E0C2185F", "8A070FD9-EBF4-43FB-B387-A7ED7F8F5273"},
     .enableKey = "F3C7F5DC-9602-4D6C-92C4-F93A390BE08D",
     .progressSinkSlot = 50,
     .settings = {{"C168C7AD-2544-49B2-A331-F8BF46336ED0", TYPE_BOOLEAN, 44, {6, 7}},
                  {"B8BEF735-AB8A-495B-936D-666E957FFC57", TYPE_DOUBLE, 46, {2.5, 3.5}},
                  {"F6AB63A5-0CDB-449A-91FC-D2D9B6B06521", TYPE_INTEGER, 48, {8, 9}}}},
    {.name = "Audio DC offset",
     .clsid = "E2AC2773-48E2-4C35-B7DC-D74B8B108E42",
     .kind = &kFilter,
     .iids = {"2FE4FAA3-7590-486E-A7CE-81D92A037B81"},
     .enableKey = "89D6B7CE-115F-49F0-B0AD-324F8EABA39B",
     .progressSinkSlot = 53,
     .settings = {{"2BF77D1F-8BAF-4ABC-982C-2F029F4FEFEA", TYPE_BOOLEAN, 44, {4, 5}},
                  {"7ABA1809-D0F9-4067-8BD2-4D923AF4044E", TYPE_INTEGER, 46, {0, 1}},
                  {"C0254117-30A1-42AA-959F-4EC1932574BE", TYPE_DOUBLE, 48, {0.25, -0.5}},
                  {"F6034B9C-3E66-4E0A-B8DF-BD3B8D7A2119", TYPE_INTEGER, 50, {15, 16}}}},
    {.name = "Gauss-window time streching",
     .clsid = "31D100CB-7165-48EC-937E-D4A8C1A84FB2",
     .kind = &kFilter,
     .iids = {"25F6C116-493C-40F3-B0A1-3966847B2BAC"},
     .enableKey = "40924603-B9CE-4AA1-AFBC-8F2BA4839807",
     .settings = {{"CA898245-D5A7-4248-9152-BD2C354F1FBE", TYPE_INTEGER, 44, {1, 3}},
                  {"D2A7A067-62B6-4FC4-8C10-2885DF9DE2E1", TYPE_DOUBLE, 46, {1.25, 0.75}},
                  {"F9F9D0D6-F6A6-43BB-91CE-05B3DAD17F2E", TYPE_INTEGER, 48, {700, 800}},
                  {"A2B476E4-10B1-43C7-BDC6-824D92BCDF59", TYPE_INTEGER, 50, {110, 120}},
                  {"26A3AB13-C8AC-4C91-9BFA-945C25A02912", TYPE_DOUBLE, 52, {2.25, 2.5}}}},
    {.name = "Time stretching using overlap",
     .clsid = "448C774C-3B5E-478F-9E05-75552E921358",
     .kind = &kFilter,
     .iids = {"96AB3F2F-78A9-4BA6-8DC5-00286EE2AD10"},
     .enableKey = "0CC79F28-72EA-4557-AD40-13A4565A09C5",
     .settings = {{"2D5D50BC-249C-497C-B776-86F8DEE2B8B5", TYPE_DOUBLE, 44, {1.25, 0.75}}}},
    {.name = "WSOLA (Waveform Similarity Overlap Add) time stretching",
     .clsid = "186C88AE-33D0-444E-939C-78B6688C9C16",
     .kind = &kFilter,
     .iids = {"59818BFD-914A-494D-8D26-28A3666BFE7E"},
     .enableKey = "06F5FD9A-FF63-4D35-B5A9-987C4C95D154",
     .settings = {{"D3E90B3D-FE32-474A-9501-0894976CFE23", TYPE_DOUBLE, 44, {1.25, 0.75}}}},
    {.name = "Time tone reduction",
     .clsid = "B364B490-0967-47CD-A7C4-4F08AE42A135",
     .kind = &kFilter,
     .iids = {"8AA0DEE2-EA8D-4FD9-97FF-7A3645BFB822"},
     .enableKey = "93AFBDE7-9520-4EDF-A199-7EB3738DA8D6",
     .settings = {{"49504EEC-6961-402C-A224-A6A79064C457", TYPE_INTEGER, 44, {11, 12}},
                  {"E40B2ABD-D49F-447E-ABBF-7DA583C06C36", TYPE_INTEGER, 46, {2100, 2200}},
                  {"90C9E914-530E-43D7-90A6-E2CFDD7CD1F1", TYPE_INTEGER, 48, {1100, 1200}},
                  {"560167C7-5A3F-4654-81E8-B308A3E5BD6F", TYPE_INTEGER, 50, {440, 880}},
                  {"699C71FD-F9BF-4310-B284-F3AC23461661", TYPE_DOUBLE, 52, {2.5, 3.5}}}},
    {.name = "Time tone reduction (Obsolete)",
     .clsid = "A3A7E987-1814-49AF-B0AF-6F59EA3CCC49",
     .kind = &kWaveEffect,
     .iids = {"3EDFA20D-CDA9-403B-B809-53DBF224D5F3"},
     .settings = {{"1F0BB98C-6AEE-4047-BC5F-42A31B1B5849", TYPE_INTEGER, 41, {11, 12}},
                  {"8D04C218-9DB3-48AD-AED9-34AB2D46FF92", TYPE_INTEGER, 43, {2100, 2200}},
                  {"8564EB8B-63A1-4827-B6AF-4E1FE0DEC2E7", TYPE_INTEGER, 45, {1100, 1200}},
                  {"2FF4468C-68E3-4FAA-AF19-3861CA5AA75C", TYPE_INTEGER, 47, {440, 880}}}},
    {.name = "Additive synthesis",
     .clsid = "15C70459-C4D9-4ED6-B521-5F7C340E21D4",
     .kind = &kBlendEffect,
     .furtherGuid = "845B2F4A-BC1D-4EDC-B9B6-F2A8561D1839",
     .iids = {"6C9B7625-B5AE-4D3F-B693-762394A8F424", "0BC8C2D6-64B4-4CF4-9E32-5D1C7FB1EFD1"}},
    {.name = "Crossfade",
     .clsid = "50F2570C-E9B3-40B3-BD28-51B8FD2B33C5",
     .kind = &kBlendEffect,
     .furtherGuid = "3605EEA1-52C0-43C8-AB5A-2EA3D71D727C",
     .iids = {"E61F1AC5-E93C-462F-BBDC-768D7142A0D3"},
     .settings = {{"5099738B-CBFF-4ED5-981E-D7B425C4F687", TYPE_DOUBLE, 41, {2.5, 3.5}},
                  {"EC12928D-F40E-4108-BBD9-924E74778243", TYPE_DOUBLE, 43, {4.5, 5.5}}}},
    {.name = "Fade-out/in",
     .clsid = "D75FA8BA-6877-40DA-8C0C-3AA852599CD3",
     .kind = &kBlendEffect,
     .iids = {"8ACFC647-6F59-4E26-8F99-CD3F613E8D1C"},
     .settings = {{"EBFA8C70-C1E3-4A02-8999-CBE338115CB1", TYPE_DOUBLE, 41, {0.25, 0.5}},
                  {"526183A8-0128-4AAB-906E-A5E8BC84BB5C", TYPE_DOUBLE, 43, {2.5, 3.5}},
                  {"C849176A-D8F8-4ADB-A6A7-08E78F57D45E", TYPE_DOUBLE, 45, {4.5, 5.5}}}},
    {.name = "Pitch shift",
     .clsid = "BBFDEEDA-BA7C-4A4A-9FA4-EBEB7C9A9366",
     .kind = &kFilter,
     .iids = {"10FF7F39-CD04-478A-A002-8478232798BA"},
     .enableKey = "E79F9217-B155-4F78-8972-C8D5C526D6FF",
     .settings = {{"62BA7DCB-82DA-4DB7-8F40-ABDFF64E38D3", TYPE_DOUBLE, 44, {2.5, -3.5}}}},
    {.name = "Vocal canceller", .clsid = "D45B00AD-D703-4B90-A04D-FE0338944BC8", .kind = &kWaveEffect},
};

// Reporting and GUIDs

static const char* g_subject = "start-up";
// The key, interface or step at hand, updated as the checks proceed so that a failure can be
// traced to it.
static const char* g_detail = "";

// Does not return. The line printed is that of the failed CHECK, because the macro expands
// __LINE__ where it is used.
static void Fail(int line, const char* what)
{
    fprintf(stderr, "Client.c:%d: %s %s: failed: %s\n", line, g_subject, g_detail, what);
    exit(EXIT_FAILURE);
}

// Aligned like a real GUID, whose first field is a 32-bit integer, because the module gets its
// address as one.
typedef struct {
    _Alignas(4) uint8_t bytes[16];
} Guid;

/// No text gives the null GUID.
static Guid ParseGuid(const char* text)
{
    // The first three groups are stored little-endian.
    static const int kDigitsOfByte[16] = {6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34};
    // Zeroed because a null text skips the loop and this is then the result.
    Guid guid = {{0}};
    for (int i = 0; text && i < 16; ++i) {
        // Two digits and a terminator, so that strtoul reads one byte. For a text that starts with
        // 157DC845, byte 0 comes from position 6 and is 0x45, and byte 3 from position 0 and is
        // 0x15.
        const char digits[] = {text[kDigitsOfByte[i]], text[kDigitsOfByte[i] + 1], 0};
        guid.bytes[i] = (uint8_t)strtoul(digits, NULL, 16);
    }
    return guid;
}

// Takes plain bytes, so that it can also compare a GUID in the middle of a larger block.
static int IsGuid(const void* bytes, const char* text)
{
    const Guid guid = ParseGuid(text);
    return memcmp(bytes, &guid, sizeof guid) == 0;
}

// The smallest host that the module starts on

typedef struct {
    // Must stay first, because a COM caller finds the method table through the pointer at the
    // object's start.
    Slot* table;
    Slot slots[88];
    int32_t references;
    // The one interface that QueryInterface grants. Where it is null, only a query for the null
    // GUID would pass.
    const char* iid;
    int32_t length; ///< Of a string buffer's text.
    // Owned by the object: AllocBuffer replaces it and the last Release frees it.
    uint16_t* text;
} Object;

// Goes up in NewObject and down at the last Release. The program must end at zero, so a reference
// that the module fails to give back shows there.
static int g_liveObjects;
// Set when the module calls RegisterClassPackage during start-up, with no reference added. The
// classes are listed and created through it.
static void* g_package;

// Stands in each slot that has no method of its own, so an unforeseen call ends with a message
// instead of a jump through a null pointer.
static void UnexpectedSlot(void)
{
    Fail(__LINE__, "the module called a host slot that it has no use for");
}

static int32_t METHOD AddRef(Object* self)
{
    return ++self->references;
}

// Returns the number of references left, as COM does. The object must not be touched after a zero.
static int32_t METHOD Release(Object* self)
{
    if (--self->references > 0)
        return self->references;
    --g_liveObjects;
    free(self->text);
    free(self);
    return 0;
}

// An unexpected interface ends the program instead of returning an error, so an interface that the
// module newly asks for has to be provided for here.
static int32_t METHOD QueryInterface(Object* self, const Guid* iid, Object** out)
{
    CHECK(IsGuid(iid, self->iid));
    AddRef(*out = self);
    return 0;
}

// The one reference that the object starts with belongs to the caller. Creators overwrite the
// slots they serve afterwards, so the loop that fills the table has to come first.
static Object* NewObject(void)
{
    Object* object = calloc(1, sizeof *object);
    CHECK(object);
    // The object points into itself, so it can't be copied or moved as a plain structure.
    object->table = object->slots;
    for (size_t i = 0; i < COUNT(object->slots); ++i)
        object->slots[i] = UnexpectedSlot;
    object->slots[0] = (Slot)QueryInterface;
    object->slots[1] = (Slot)AddRef;
    object->slots[2] = (Slot)Release;
    object->references = 1;
    ++g_liveObjects;
    return object;
}

// Without a buffer or a positive capacity it only reports the full length. Otherwise it copies
// what fits and reports that: of ten characters, a capacity of 4 gets 4. No terminator is added.
static int32_t METHOD GetString(Object* self, uint16_t* buffer, int32_t capacity, int32_t* length)
{
    const int copy = buffer && capacity > 0;
    *length = copy && capacity < self->length ? capacity : self->length;
    if (copy)
        memcpy(buffer, self->text, 2 * (size_t)*length);
    return 0;
}

// Discards the old text and makes zeroed room for the given number of 16-bit characters plus a
// terminator. The caller may write into the room but doesn't own it.
static int32_t METHOD AllocBuffer(Object* self, int32_t length, uint16_t** out)
{
    free(self->text);
    self->length = length;
    *out = self->text = calloc((size_t)length + 1, 2);
    CHECK(*out);
    return 0;
}

// The text must not be the object's own, because AllocBuffer frees that before the copy is made.
static int32_t METHOD SetString(Object* self, const uint16_t* text, int32_t length)
{
    uint16_t* room;
    AllocBuffer(self, length, &room);
    memcpy(room, text, 2 * (size_t)length);
    return 0;
}

// Declared ahead, since Clone calls it and it in turn puts Clone into a slot.
static int32_t METHOD CreateStringBuffer(Object* host, Object** out);

// The copy has a text of its own, and its only reference goes to the caller.
static int32_t METHOD Clone(Object* self, Object** out)
{
    CreateStringBuffer(NULL, out);
    return SetString(*out, self->text, self->length);
}

// The pointer is good until the next AllocBuffer or the last Release.
static const uint16_t* METHOD GetBuffer(Object* self)
{
    return self->text;
}

static int32_t METHOD GetLength(Object* self)
{
    return self->length;
}

static int32_t METHOD CreateStringBuffer(Object* host, Object** out)
{
    (void)host;
    Object* string = *out = NewObject();
    string->slots[3] = (Slot)GetString;
    string->slots[4] = (Slot)SetString;
    string->slots[5] = (Slot)Clone;
    string->slots[6] = (Slot)GetBuffer;
    string->slots[7] = (Slot)GetLength;
    string->slots[8] = (Slot)AllocBuffer;
    // Starts the string with an empty, terminated text, so that GetBuffer has something to return
    // before any text is set.
    return AllocBuffer(string, 0, &string->text);
}

// Answers no, so a synchronizer needs no further methods. A call to any other slot beyond the
// first three ends the run.
static int32_t METHOD IsSynchronizationEnabled(Object* self)
{
    (void)self;
    return 0;
}

static int32_t METHOD CreateObjectSynchronizer(Object* host, Object** out)
{
    (void)host;
    *out = NewObject();
    (*out)->slots[3] = (Slot)IsSynchronizationEnabled;
    return 0;
}

// Serves just the two classes named here, and only for the package already registered. The objects
// answer to one interface each and have no methods beyond the first three slots, so the module may
// hold them but not use them.
static int32_t METHOD CreateObjectForPackage(Object* host, void* package, const Guid* clsid, Object** out)
{
    (void)host;
    const int formatService = IsGuid(clsid, "D71F7D40-CFDB-444E-B90E-BC4B5119E6FE");
    CHECK(package == g_package && (formatService || IsGuid(clsid, "D0B671F0-9042-4A69-B277-362C5E1C43AD")));
    *out = NewObject();
    (*out)->iid = formatService ? "9CF5CD31-6FC6-41E5-ACD8-4A09AF3D705C" : "FE62BA16-4172-40BB-B8EA-EE1088EF9199";
    return 0;
}

static int32_t METHOD RegisterClassPackage(Object* host, void* package)
{
    (void)host;
    g_package = package;
    return 0;
}

// Shared by three host slots, for which it is enough that an object is passed and success comes
// back.
static int32_t METHOD Accept(Object* host, void* object)
{
    (void)host;
    CHECK(object);
    return 0;
}

// Fills only the slots that the module is expected to call. If the module comes to need another
// host method, it has to be added here.
static Object* NewHost(void)
{
    Object* host = NewObject();
    host->slots[6] = (Slot)RegisterClassPackage;
    host->slots[7] = host->slots[15] = host->slots[16] = (Slot)Accept;
    host->slots[13] = (Slot)CreateObjectForPackage;
    host->slots[23] = (Slot)CreateObjectSynchronizer;
    host->slots[27] = (Slot)CreateStringBuffer;
    return host;
}

// The checks

typedef union {
    // The same 1100 bytes can be read as bytes, 16-bit characters or 32-bit words. The views must
    // stay equal in size: 550 times 2 and 275 times 4.
    uint8_t bytes[1100];
    uint16_t halves[550];
    uint32_t words[275];
} ClassInfo;

// Both members start at the same address, so one pointer serves each type, and SizeOf tells how
// many bytes count.
typedef union {
    int32_t integer;
    double real;
} Value;

// Offsets are given in bytes and divided by the size of the view's unit: the name at byte 76
// starts at halves[38].
static void CheckClassInfo(const ClassInfo* info, const Class* expected)
{
    CHECK(info->words[0] == 1100);
    CHECK(IsGuid(info->bytes + 20, expected->kind->classType[0]));
    CHECK(IsGuid(info->bytes + 36, expected->kind->classType[1]));
    CHECK(IsGuid(info->bytes + 52, expected->furtherGuid));
    CHECK(info->words[68 / 4] == 0x7FFFFFFF && info->words[72 / 4] == 0);
    // The bound includes the terminator, so a longer name that merely starts the same also fails.
    for (size_t i = 0; i <= strlen(expected->name); ++i)
        CHECK(info->halves[76 / 2 + i] == expected->name[i]);
    CHECK(info->halves[588 / 2] != 0);
}

/// The interface, without a reference of its own: it lives as long as the object.
static void* Query(void* object, const char* iidText)
{
    g_detail = iidText;
    const Guid iid = ParseGuid(iidText);
    void* found = NULL;
    CHECK(SLOT(object, 0, const Guid*, void**)(object, &iid, &found) == 0 && found);
    // Slot 2 is Release. Giving the reference back at once is what lets CheckClass expect zero
    // from its own release at the end.
    PLAIN_SLOT(found, 2)(found);
    return found;
}

// Stops at the first null, so an array with unused entries at its end can be passed whole.
static void CheckIids(void* object, const char* const* iids, size_t count)
{
    for (size_t i = 0; i < count && iids[i]; ++i)
        Query(object, iids[i]);
}

// Also the index into a setting's two values, so these must stay 0 and 1.
typedef enum { BY_SLOT, BY_KEY } Route;

static uint32_t SizeOf(const Setting* setting)
{
    return setting->type == TYPE_DOUBLE ? 8 : 4;
}

// Each type of setter needs a call with its exact parameter type, since a double and an integer
// may travel in different registers. Only the keyed route can take the value by address, whatever
// its type.
static void Write(void* object, const Setting* setting, Route route)
{
    g_detail = setting->key;
    const Guid key = ParseGuid(setting->key);
    // The route picks the value: of {100, 200}, the setter writes 100 and the keyed slot 200.
    const double number = setting->values[route];
    const Value value = setting->type == TYPE_DOUBLE ? (Value){.real = number} : (Value){.integer = (int32_t)number};
    if (route == BY_KEY)
        CHECK(SLOT(object, 17, const Guid*, const Value*, uint32_t)(object, &key, &value, SizeOf(setting)) == 0);
    else if (setting->type == TYPE_DOUBLE)
        CHECK(SLOT(object, setting->getterSlot + 1, double)(object, value.real) == 0);
    else
        CHECK(SLOT(object, setting->getterSlot + 1, int32_t)(object, value.integer) == 0);
}

// Integers come back as a double too. It holds any 32-bit integer exactly, so the caller can
// compare with ==.
static double Read(void* object, const Setting* setting, Route route)
{
    g_detail = setting->key;
    const Guid key = ParseGuid(setting->key);
    Value value = {.real = 0};
    uint32_t needed = 0;
    if (route == BY_KEY)
        CHECK(SLOT(object, 16, const Guid*, Value*, uint32_t, uint32_t*)(object, &key, &value, SizeOf(setting),
                                                                         &needed) == 0);
    else
        CHECK(SLOT(object, setting->getterSlot, Value*)(object, &value) == 0);
    return setting->type == TYPE_DOUBLE ? value.real : value.integer;
}

/// All are written before any is read, so that two settings bound to one field show too.
static void CheckSettings(void* object, const Setting* settings, size_t count)
{
    // A class's settings array has a fixed size, and the entries without a key at its end are
    // unused.
    while (count > 0 && !settings[count - 1].key)
        --count;
    // What one route writes is read through the other, so both must reach the same field. With {1,
    // 3}, 1 goes in by slot and comes out by key, then 3 goes in by key and comes out by slot.
    for (Route route = BY_SLOT; route <= BY_KEY; ++route) {
        for (size_t i = 0; i < count; ++i)
            Write(object, &settings[i], route);
        for (size_t i = 0; i < count; ++i)
            CHECK(Read(object, &settings[i], route == BY_SLOT ? BY_KEY : BY_SLOT) == settings[i].values[route]);
    }
    for (size_t i = 0; i < count; ++i) {
        g_detail = settings[i].key;
        const Guid key = ParseGuid(settings[i].key);
        // Room for 44 bytes, of which only the type in the first word is compared.
        uint32_t descriptor[44 / 4] = {0};
        CHECK(SLOT(object, 20, const Guid*, uint32_t*)(object, &key, descriptor) == 0);
        CHECK(descriptor[0] == settings[i].type);
    }
}

// The filter must hand back the very sink it was given. The sink counts as a live object until the
// filter lets go of it, so one that is kept too long shows in the count at the end of main.
static void CheckProgressSink(void* object, int getterSlot)
{
    g_detail = "progress sink";
    Object* sink = NewObject();
    Object* kept = NULL;
    CHECK(SLOT(object, getterSlot + 1, Object*)(object, sink) == 0);
    CHECK(SLOT(object, getterSlot, Object**)(object, &kept) == 0 && kept == sink);
    // One reference is held here, one was added by the setter for the filter, and one by the
    // getter for its caller.
    CHECK(sink->references == 3);
    // The filter is left with the last reference.
    sink->references = 1;
}

// Creates the class from its entry in the package's list, then checks that the object describes
// itself as the list does and that its interfaces and settings answer.
static void CheckClass(const Class* expected, const ClassInfo* listed)
{
    g_subject = expected->name;
    g_detail = "class information";
    CheckClassInfo(listed, expected);
    void* object = NULL;
    CHECK(SLOT(g_package, 6, const void*, void**)(g_package, listed->bytes + 4, &object) == 0);
    // The block's size goes into its first word before the call, and CheckClassInfo expects to
    // find it there afterwards.
    ClassInfo own = {.words = {1100}};
    CHECK(SLOT(object, 14, ClassInfo*)(object, &own) == 0 && IsGuid(own.bytes + 4, expected->clsid));
    CheckClassInfo(&own, expected);

    CheckIids(object, kCommonIids, COUNT(kCommonIids));
    CheckIids(object, expected->kind->iids, COUNT(expected->kind->iids));
    CheckIids(object, expected->iids, COUNT(expected->iids));

    if (expected->settings[0].key) {
        void* typed = Query(object, expected->iids[0]);
        if (expected->enableKey) {
            // The two keys lead to the same field, so they need separate calls. In one call the
            // second key's value would overwrite the first's before it was read.
            CheckSettings(typed, &(Setting){expected->enableKey, TYPE_BOOLEAN, 41, {20, 21}}, 1);
            CheckSettings(typed, &(Setting){kSharedEnableKey, TYPE_BOOLEAN, 41, {22, 23}}, 1);
        }
        CheckSettings(typed, expected->settings, COUNT(expected->settings));
        if (expected->progressSinkSlot)
            CheckProgressSink(typed, expected->progressSinkSlot);
    }
    g_detail = "release";
    // Zero proves that this was the last reference, so none of the calls above left one behind.
    CHECK(PLAIN_SLOT(object, 2)(object) == 0);
}

/// The package lists exactly the table's classes, in its order.
static void CheckPackage(void)
{
    Query(g_package, "37E35F59-9B42-4572-BBA0-644EDB91960D");
    // Without this, classes that the package lists beyond the table's end would go unnoticed.
    CHECK(PLAIN_SLOT(g_package, 4)(g_package) == COUNT(kClasses));
    for (size_t i = 0; i < COUNT(kClasses); ++i) {
        g_detail = "next class";
        ClassInfo listed = {.words = {1100}};
        CHECK(SLOT(g_package, 5, int32_t, ClassInfo*)(g_package, (int32_t)i, &listed) == 0);
        CHECK(IsGuid(listed.bytes + 4, kClasses[i].clsid));
        CheckClass(&kClasses[i], &listed);
    }
}

// The library is not unloaded again, so the code behind its slots stays in place until the program
// ends.
static void* LoadFile(const char* file)
{
#ifdef _WIN32
    HMODULE module = LoadLibraryA(file);
    CHECK(module);
    return module;
#else
    // Resolves all functions now, so that a missing one fails here with a message and not in the
    // middle of a check.
    void* module = dlopen(file, RTLD_NOW);
    if (!module)
        Fail(__LINE__, dlerror());
    return module;
#endif
}

// A missing export gives null, which main tests before it calls the entry.
static Slot LoadExport(const char* file, const char* name)
{
#ifdef _WIN32
    return (Slot)GetProcAddress((HMODULE)LoadFile(file), name);
#else
    return (Slot)dlsym(LoadFile(file), name);
#endif
}

/// A second argument names a library to load first, as a host may have loaded it long before the module.
int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: %s MODULE [LIBRARY]\n", argv[0]);
        return EXIT_FAILURE;
    }
    if (argc == 3)
        LoadFile(argv[2]);
    const Slot entry = LoadExport(argv[1], "QRWGetExternalLibrary");
    void* library = NULL;
    CHECK(entry && ((int32_t(METHOD*)(void**))entry)(&library) == 0);
    Query(library, "C5D02561-6293-4DFE-9951-E510BA81A019");
    Guid id;
    CHECK(SLOT(library, 3, Guid*)(library, &id) == 0 && IsGuid(&id, "00C1D1CF-CE3E-47E1-AAF0-AB5C75710BB2"));

    Object* host = NewHost();
    // The stages run in rising order and all must succeed. The module has to register its package
    // during them, or the next check fails.
    for (uint32_t stage = 0; stage < 3; ++stage)
        CHECK(SLOT(library, 8, Object*, uint32_t)(library, host, stage) == 0);
    CHECK(g_package);
    CheckPackage();

    g_subject = "shut-down";
    g_detail = "";
    // Shut-down also goes step by step, and comes before the library's own reference is given
    // back.
    for (uint32_t step = 0; step < 6; ++step)
        CHECK(SLOT(library, 9, uint32_t)(library, step) == 0);
    PLAIN_SLOT(library, 2)(library);
    Release(host);
    CHECK(g_liveObjects == 0);

    printf("%d classes checked\n", (int)COUNT(kClasses));
    return EXIT_SUCCESS;
}
