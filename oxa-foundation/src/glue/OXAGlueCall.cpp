/*
 * Carries one call from a module to the host, with up to two data slots and one value word. The
 * caller fills the slots, calls Run and then reads the answers from the same object. When the host
 * reports that a buffer is too small, Run enlarges the buffers to the sizes the host wrote into
 * the size words and calls a second time. The static functions at the end wrap this sequence for
 * common shapes of call.
 */
#include "OXAGlueCall.h"

#include "OXADebug.h"
#include "OXAUtilityFunctions.h"

void OXAGlueCall::ReleaseHeapBlocks()
{
    OXAObject::MemoryDeallocator(mySlots[0].heap);
    OXAObject::MemoryDeallocator(mySlots[1].heap);
}

void* OXAGlueCall::Slot::Grow(OXAUInt32 size_i)
{
    // The heap block only ever grows. Its old content is not copied, so whoever enlarges an in-out
    // slot must load the text again.
    if (size_i > heapSize) {
        void* block = OXAObject::MemoryAllocator(size_i);
        OXA_ASSERT_POINTER(block);
        OXAObject::MemoryDeallocator(heap);
        heap = block;
        heapSize = size_i;
    }
    return heap;
}

void OXAGlueCall::SetInputText(int slot_i, const OXAString& text_i)
{
    Slot& slot = GetSlot(slot_i);
    slot.kind = SlotKind::kInput;
    // The size word counts the closing NUL: "abc" is sent with size 4.
    slot.sizeWord = text_i.GetLength() + 1;
    OXAUtilCopyAndTerminateBuffer(text_i.GetCStringAccess(), slot.SetSize(slot.sizeWord), text_i.GetLength());
}

void OXAGlueCall::SetInOutBuffer(int slot_i, const OXAString& text_i, OXAUInt32 minimumSize_i)
{
    Slot& slot = GetSlot(slot_i);
    slot.kind = SlotKind::kInOut;
    // Kept so that Run can load the text again after the buffer has been replaced.
    slot.text = text_i;
    const OXAUInt32 needed = text_i.GetLength() + 1;
    // The larger size wins: "abc" with a minimum of 256 gets 256 bytes, a text of 300 characters
    // gets 301.
    slot.SetSize(needed > minimumSize_i ? needed : minimumSize_i);
    LoadText(slot);
}

// The text and its NUL at the start of the buffer; the size word is the
// buffer's whole size, so that the host may answer into the rest.
void OXAGlueCall::LoadText(Slot& slot_io)
{
    const OXAString& text = *slot_io.text;
    OXAUInt32 length = text.GetLength();
    // A buffer the host shrank below the input (a wrong size word) still
    // gets a terminated text.
    if (slot_io.size < length + 1)
        slot_io.SetSize(length + 1);
    OXAUtilCopyAndTerminateBuffer(text.GetCStringAccess(), slot_io.address, length);
    // Restores the size word as well, which the host may have overwritten during an earlier call.
    slot_io.sizeWord = slot_io.size;
}

OXAAPI_Status OXAGlueCall::CallHost()
{
    // A slot left alone sends two null pointers; a size-only slot a null
    // data pointer with its size word.
    Slot& first = mySlots[0];
    Slot& second = mySlots[1];
    OXAUInt32* size1 = first.kind == SlotKind::kNone ? nullptr : &first.sizeWord;
    OXAUInt32* size2 = second.kind == SlotKind::kNone ? nullptr : &second.sizeWord;
    ++myCallCount;
    // Only the database function takes a reference word, and it gets null when none was set. The
    // server function has no such parameter.
    if (myDispatcher == kDatabase)
        return myInfo->OXADatabaseSupportFunction(myInfo->connID_i, mySelector,
                                                  myHasReferenceWord ? &myReferenceWord : nullptr, first.address,
                                                  size1, second.address, size2, myValuePointer);
    return myInfo->OXAServerSupportFunction(myInfo->connID_i, mySelector, first.address, size1, second.address, size2,
                                            myValuePointer);
}

OXAAPI_Status OXAGlueCall::Run()
{
    OXAAPI_Status status = CallHost();
    // A second call makes sense only if there is a buffer to enlarge; otherwise the status goes
    // straight back to the caller.
    if (status != kOXAStatusBufferTooSmall || !(mySlots[0].IsBuffer() || mySlots[1].IsBuffer()))
        return status;
    for (Slot& slot : mySlots) {
        if (slot.kind == SlotKind::kOutput) {
            // At this point the size word holds the size the host asked for. After resizing it is
            // set to the real buffer size, which tells the host how much room it has.
            slot.SetSize(slot.sizeWord);
            slot.sizeWord = slot.size;
        } else if (slot.kind == SlotKind::kInOut) {
            // The host may have written over the input text, and a new block does not contain it,
            // so the text is loaded again.
            slot.SetSize(slot.sizeWord);
            LoadText(slot);
        }
    }
    // The host can write its answer through the value pointer, so the first call may have replaced
    // the input value, for example an index. The second call must start with the same one.
    if (myPresetsValueAgain)
        myValue = myPresetValue;
    // There is no third attempt: if the buffer is still too small, the caller gets that status.
    return CallHost();
}

OXAString OXAGlueCall::GetText(int slot_i) const
{
    const Slot& slot = GetSlot(slot_i);
    if (!slot.IsBuffer())
        return OXAString();
    return OXAString(slot.address, GetAnswerLength(slot));
}

void OXAGlueCall::GetText(int slot_i, OXAString& text_o) const
{
    const Slot& slot = GetSlot(slot_i);
    // A slot that is not a buffer empties text_o, so no earlier content is mistaken for an answer.
    if (slot.IsBuffer())
        text_o.Assign(slot.address, GetAnswerLength(slot));
    else
        text_o.Empty();
}

const char* OXAGlueCall::GetCString(int slot_i)
{
    Slot& slot = GetSlot(slot_i);
    const OXAUInt32 length = GetAnswerLength(slot);
    // The NUL needs one byte behind the answer. An answer of 256 bytes in a buffer of 256 has no
    // room for it and gives null; callers can use GetText there.
    if (!slot.IsBuffer() || length >= slot.size)
        return nullptr;
    char* text = static_cast<char*>(slot.address);
    text[length] = '\0';
    // Points into the slot's own buffer, so it must not be used after this object is gone or the
    // slot has been resized.
    return text;
}

bool OXAGlueCall::SendTexts(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i,
                            const OXAString* text1_i, const OXAString* text2_i, const OXAUInt32* value_i)
{
    OXAGlueCall call(info_i, selector_i);
    // A null argument leaves its slot untouched, and the host then receives null pointers for it.
    if (text1_i)
        call.SetInputText(1, *text1_i);
    if (text2_i)
        call.SetInputText(2, *text2_i);
    if (value_i)
        call.SetValue(*value_i);
    return call.Run() == kOXAStatusSuccess;
}

bool OXAGlueCall::GetAnswer(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i,
                            OXAUInt32 firstSize_i, OXAString& answer_o)
{
    OXAGlueCall call(info_i, selector_i);
    call.SetOutputBuffer(1, firstSize_i);
    // On failure answer_o keeps what the caller had in it; the overload that returns the text
    // starts from an empty string and so returns an empty one.
    if (call.Run() != kOXAStatusSuccess)
        return false;
    call.GetText(1, answer_o);
    return true;
}

OXAString OXAGlueCall::GetAnswer(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i,
                                 OXAUInt32 firstSize_i)
{
    OXAString answer;
    GetAnswer(info_i, selector_i, firstSize_i, answer);
    return answer;
}

bool OXAGlueCall::GetNamedAnswer(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i,
                                 const OXAString& name_i, const OXAUInt32* occurrence_i, OXAUInt32 firstSize_i,
                                 OXAString& answer_o)
{
    OXAGlueCall call(info_i, selector_i);
    call.SetInputText(1, name_i);
    call.SetOutputBuffer(2, firstSize_i);
    // Without an occurrence no value is set for the call, which is different from passing 0.
    if (occurrence_i)
        call.SetValue(*occurrence_i);
    if (call.Run() != kOXAStatusSuccess)
        return false;
    call.GetText(2, answer_o);
    return true;
}

bool OXAGlueCall::GetPairAnswer(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i,
                                OXAUInt32 index_i, OXAUInt32 firstSize_i, OXAString& name_o, OXAString& value_o)
{
    OXAGlueCall call(info_i, selector_i);
    call.SetOutputBuffer(1, firstSize_i);
    call.SetOutputBuffer(2, firstSize_i);
    call.SetValue(index_i);
    // Both texts are read only after success, so name_o and value_o change together or not at all.
    if (call.Run() != kOXAStatusSuccess)
        return false;
    name_o = call.GetText(1);
    value_o = call.GetText(2);
    return true;
}

OXAUInt32 OXAGlueCall::GetWord(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i)
{
    OXAGlueCall call(info_i, selector_i);
    // The word starts at 0, and a failed call returns 0 too, so the caller cannot tell a failure
    // from a host answer of 0.
    call.SetValue(0);
    return call.Run() == kOXAStatusSuccess ? call.GetValue() : 0;
}
