// OXAGlueCall: one untyped call of a host service from the module glue, with
// the buffers it needs and the single retry on 'MBtS'.
//
// A glue function describes its call slot by slot (an input text, an output
// buffer with its first size, an in-out buffer holding a text, a raw block,
// the value word), runs it, and reads the answer. Every slot left alone is a
// null pointer in the call. When the host answers 'MBtS' and the call has an
// output or in-out buffer, each such buffer is set to the size the host wrote
// into its size word, an in-out buffer gets its input text again, a preset
// value word is preset again, and the host is called once more; that second
// status is final (a second 'MBtS' is a failure like any other).
//
// Texts travel NUL-terminated with their length plus one as size word; the
// host only reads them. Output and in-out buffers are owned by the call and
// released with it on every path.
//
// The host is reached only through the function pointers of the processing
// record (the server dispatcher, or the database dispatcher with its reference
// word); nothing here reads the record's message or its allocate callbacks.
//
// Failures: none of its own; an exhausted heap throws
// OXAObject::MemoryAllocationFailure out of the slot setters or Run, and
// whatever the host raises passes through. No state outside the object: one
// call object belongs to one glue function on one thread.
#ifndef OXAGLUECALL_H
#define OXAGLUECALL_H

#include "OXADebug.h"
#include "OXAModuleAPI.h"
#include "OXAString.h"

#include <optional>

class OXAGlueCall
{
public:
    enum Dispatcher { kServer, kDatabase };

    // A call of the server-support or the database-support dispatcher.
    OXAGlueCall(_OXAAPI_ModuleProcessingInfo* info_i, OXAUInt32 selector_i, Dispatcher dispatcher_i = kServer)
        : myInfo(info_i), mySelector(selector_i), myDispatcher(dispatcher_i)
    {
        OXA_ASSERT_POINTER(info_i);
    }
    ~OXAGlueCall()
    {
        if (mySlots[0].heap || mySlots[1].heap)
            ReleaseHeapBlocks();
    }
    OXAGlueCall(const OXAGlueCall&) = delete;
    OXAGlueCall& operator=(const OXAGlueCall&) = delete;

    // Slots, by the data block they fill (1 for data1, 2 for data2).
    // An input text: a private NUL-terminated copy, size word length + 1.
    void SetInputText(int slot_i, const OXAString& text_i);
    // A byte block sent as it is with the given size word (no NUL added).
    void SetInputBytes(int slot_i, const void* bytes_i, OXAUInt32 sizeWord_i)
    {
        Slot& slot = GetSlot(slot_i);
        slot.kind = SlotKind::kBytes;
        slot.address = const_cast<void*>(bytes_i); // the host only reads an input block
        slot.sizeWord = sizeWord_i;
    }
    // A null data pointer with a size word of sizeWord_i.
    void SetSizeWordOnly(int slot_i, OXAUInt32 sizeWord_i)
    {
        Slot& slot = GetSlot(slot_i);
        slot.kind = SlotKind::kSizeOnly;
        slot.address = nullptr;
        slot.sizeWord = sizeWord_i;
    }
    // An output buffer of firstSize_i bytes, the size word that size.
    void SetOutputBuffer(int slot_i, OXAUInt32 firstSize_i)
    {
        Slot& slot = GetSlot(slot_i);
        slot.kind = SlotKind::kOutput;
        slot.SetSize(firstSize_i);
        slot.sizeWord = firstSize_i;
    }
    // An in-out buffer holding the text and its NUL, of the larger of
    // length + 1 and minimumSize_i bytes; the size word is the buffer's size.
    void SetInOutBuffer(int slot_i, const OXAString& text_i, OXAUInt32 minimumSize_i = 0);

    // The value word, in the call's frame; presetAgain_i presets it to
    // value_i again before the retry.
    void SetValue(OXAUInt32 value_i, bool presetAgain_i = false)
    {
        myValue = value_i;
        myPresetValue = value_i;
        myPresetsValueAgain = presetAgain_i;
        myValuePointer = &myValue;
    }
    // The caller's own word, passed through unchanged (null allowed).
    void SetValuePointer(OXAUInt32* value_io) { myValuePointer = value_io; }
    // The database dispatcher's reference word, in the call's frame.
    void SetReferenceWord(OXAUInt32 reference_i)
    {
        myHasReferenceWord = true;
        myReferenceWord = reference_i;
    }

    // Calls the host, and once more after 'MBtS' when the call has a buffer
    // to grow. Gives the final status.
    OXAAPI_Status Run();
    // How many times Run called the host (1 or 2).
    int GetCallCount() const { return myCallCount; }

    // After a successful Run: the answer in a buffer slot, as long as its size
    // word says (cut to the buffer).
    OXAString GetText(int slot_i) const;
    // The same answer into text_o, built there at once.
    void GetText(int slot_i, OXAString& text_o) const;
    // The same answer as a C string in the call's own buffer, ended where the
    // answer ends; null when the buffer has no room for the terminator (the
    // host claimed all of it) or the slot is no buffer.
    const char* GetCString(int slot_i);
    OXAUInt32 GetValue() const { return myValue; }
    OXAUInt32 GetReferenceWord() const { return myReferenceWord; }

    // The shapes most server wrappers share, each one call (with its retry).
    // Truth: the texts go as inputs into data1 and data2 (null: no slot), the
    // value word when value_i is not null.
    static bool SendTexts(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i,
                          const OXAString* text1_i, const OXAString* text2_i, const OXAUInt32* value_i = nullptr);
    // The answer in an output buffer in data1. True and answer_o set when
    // the host answered 0; answer_o untouched otherwise.
    static bool GetAnswer(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i,
                          OXAUInt32 firstSize_i, OXAString& answer_o);
    // The same as a text: empty on failure.
    static OXAString GetAnswer(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i,
                               OXAUInt32 firstSize_i);
    // The answer of a lookup by name (data1) into an output buffer in data2,
    // with the occurrence as value word when occurrence_i is not null. True
    // and answer_o set when the host answered 0; answer_o untouched otherwise.
    static bool GetNamedAnswer(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i,
                               const OXAString& name_i, const OXAUInt32* occurrence_i, OXAUInt32 firstSize_i,
                               OXAString& answer_o);
    // A name and a value at an index (value word) into two output buffers.
    // True and both set when the host answered 0; both untouched otherwise.
    static bool GetPairAnswer(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i,
                              OXAUInt32 index_i, OXAUInt32 firstSize_i, OXAString& name_o, OXAString& value_o);
    // Word: the value word, preset 0; 0 on failure.
    static OXAUInt32 GetWord(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i);

private:
    enum class SlotKind : OXAUInt8 { kNone, kInput, kBytes, kSizeOnly, kOutput, kInOut };
    // Most texts a call carries are short (names, numbers, small values): a
    // buffer of up to this size lives in the call itself, not on the heap.
    static constexpr OXAUInt32 kInPlaceSize = 64;
    struct Slot
    {
        // The input copy, output or in-out buffer: in place when it fits,
        // else in the heap block, which only grows. Keeps no bytes.
        void* SetSize(OXAUInt32 size_i)
        {
            size = size_i;
            address = size_i <= kInPlaceSize ? inPlaceBytes : Grow(size_i);
            return address;
        }
        void* Grow(OXAUInt32 size_i);
        bool IsBuffer() const { return kind == SlotKind::kOutput || kind == SlotKind::kInOut; }

        SlotKind kind = SlotKind::kNone;
        OXAUInt32 sizeWord = 0;
        OXAUInt32 size = 0;           // bytes of the buffer at address
        void* address = nullptr;      // what goes to the host as the data pointer
        void* heap = nullptr;         // owned, from OXAObject::MemoryAllocator
        OXAUInt32 heapSize = 0;
        // kInOut: the input given again on retry. Made only for such a slot:
        // a string costs its construction and destruction in every call.
        std::optional<OXAString> text;
        char inPlaceBytes[kInPlaceSize];
    };

    Slot& GetSlot(int slot_i)
    {
        OXA_ASSERT_STATE(slot_i == 1 || slot_i == 2);
        return mySlots[slot_i - 1];
    }
    const Slot& GetSlot(int slot_i) const
    {
        OXA_ASSERT_STATE(slot_i == 1 || slot_i == 2);
        return mySlots[slot_i - 1];
    }
    // The answer's length: as the size word says, never past the buffer.
    static OXAUInt32 GetAnswerLength(const Slot& slot_i)
    {
        return slot_i.sizeWord < slot_i.size ? slot_i.sizeWord : slot_i.size;
    }
    void ReleaseHeapBlocks();
    static void LoadText(Slot& slot_io);
    OXAAPI_Status CallHost();

    _OXAAPI_ModuleProcessingInfo* myInfo;
    OXAUInt32 mySelector;
    Dispatcher myDispatcher;
    OXAUInt32 myReferenceWord = 0;
    bool myHasReferenceWord = false;
    bool myPresetsValueAgain = false;
    int myCallCount = 0;
    OXAUInt32 myValue = 0;
    OXAUInt32 myPresetValue = 0;
    OXAUInt32* myValuePointer = nullptr; // null, myValue or the caller's word
    Slot mySlots[2];
};

#endif
