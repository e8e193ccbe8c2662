#include "OXAGlueCall.h"

#include "OXADebug.h"
#include "OXAUtilityFunctions.h"

OXAGlueCall::OXAGlueCall(_OXAAPI_ModuleProcessingInfo* info_i, OXAUInt32 selector_i, Dispatcher dispatcher_i)
    : myInfo(info_i), mySelector(selector_i), myDispatcher(dispatcher_i)
{
    OXA_ASSERT_POINTER(info_i);
}

void* OXAGlueCall::Slot::SetSize(OXAUInt32 size_i)
{
    if (size_i <= kInPlaceSize) {
        inPlace = true;
        inPlaceSize = size_i;
        return inPlaceBytes;
    }
    inPlace = false;
    return buffer.SetSize(size_i, 0);
}

void* OXAGlueCall::Slot::GetAddress() const
{
    return inPlace ? const_cast<char*>(inPlaceBytes) : buffer.GetAddress();
}

OXAGlueCall::Slot& OXAGlueCall::GetSlot(int slot_i)
{
    OXA_ASSERT_STATE(slot_i == 1 || slot_i == 2);
    return mySlots[slot_i - 1];
}

const OXAGlueCall::Slot& OXAGlueCall::GetSlot(int slot_i) const
{
    OXA_ASSERT_STATE(slot_i == 1 || slot_i == 2);
    return mySlots[slot_i - 1];
}

void OXAGlueCall::SetInputText(int slot_i, const OXAString& text_i)
{
    Slot& slot = GetSlot(slot_i);
    slot.kind = SlotKind::kInput;
    slot.sizeWord = text_i.GetLength() + 1;
    OXAUtilCopyAndTerminateBuffer(text_i.GetCStringAccess(), slot.SetSize(slot.sizeWord), text_i.GetLength());
}

void OXAGlueCall::SetInputBytes(int slot_i, const void* bytes_i, OXAUInt32 sizeWord_i)
{
    Slot& slot = GetSlot(slot_i);
    slot.kind = SlotKind::kBytes;
    slot.bytes = bytes_i;
    slot.sizeWord = sizeWord_i;
}

void OXAGlueCall::SetSizeWordOnly(int slot_i, OXAUInt32 sizeWord_i)
{
    Slot& slot = GetSlot(slot_i);
    slot.kind = SlotKind::kSizeOnly;
    slot.sizeWord = sizeWord_i;
}

void OXAGlueCall::SetOutputBuffer(int slot_i, OXAUInt32 firstSize_i)
{
    Slot& slot = GetSlot(slot_i);
    slot.kind = SlotKind::kOutput;
    slot.SetSize(firstSize_i);
    slot.sizeWord = firstSize_i;
}

void OXAGlueCall::SetInOutBuffer(int slot_i, const OXAString& text_i, OXAUInt32 minimumSize_i)
{
    Slot& slot = GetSlot(slot_i);
    slot.kind = SlotKind::kInOut;
    slot.text = text_i;
    const OXAUInt32 needed = text_i.GetLength() + 1;
    slot.SetSize(needed > minimumSize_i ? needed : minimumSize_i);
    LoadText(slot);
}

// The text and its NUL at the start of the buffer; the size word is the
// buffer's whole size, so that the host may answer into the rest.
void OXAGlueCall::LoadText(Slot& slot_io)
{
    OXAUInt32 length = slot_io.text.GetLength();
    // A buffer the host shrank below the input (a wrong size word) still
    // gets a terminated text.
    if (slot_io.GetSize() < length + 1)
        slot_io.SetSize(length + 1);
    OXAUtilCopyAndTerminateBuffer(slot_io.text.GetCStringAccess(), slot_io.GetAddress(), length);
    slot_io.sizeWord = slot_io.GetSize();
}

void OXAGlueCall::SetValue(OXAUInt32 value_i, bool presetAgain_i)
{
    myHasValue = true;
    myUsesCallerValue = false;
    myValue = value_i;
    myPresetValue = value_i;
    myPresetsValueAgain = presetAgain_i;
}

void OXAGlueCall::SetValuePointer(OXAUInt32* value_io)
{
    myHasValue = false;
    myUsesCallerValue = true;
    myCallerValue = value_io;
}

void OXAGlueCall::SetReferenceWord(OXAUInt32 reference_i)
{
    myHasReferenceWord = true;
    myReferenceWord = reference_i;
}

bool OXAGlueCall::HasGrowableBuffer() const
{
    for (const Slot& slot : mySlots)
        if (slot.kind == SlotKind::kOutput || slot.kind == SlotKind::kInOut)
            return true;
    return false;
}

OXAAPI_Status OXAGlueCall::CallHost()
{
    void* data[2];
    OXAUInt32* sizes[2];
    for (int i = 0; i < 2; ++i) {
        Slot& slot = mySlots[i];
        switch (slot.kind) {
        case SlotKind::kNone:
            data[i] = nullptr;
            sizes[i] = nullptr;
            break;
        case SlotKind::kBytes:
            // The host only reads an input block.
            data[i] = const_cast<void*>(slot.bytes);
            sizes[i] = &slot.sizeWord;
            break;
        case SlotKind::kSizeOnly:
            data[i] = nullptr;
            sizes[i] = &slot.sizeWord;
            break;
        default:
            data[i] = slot.GetAddress();
            sizes[i] = &slot.sizeWord;
            break;
        }
    }
    OXAUInt32* value = myUsesCallerValue ? myCallerValue : (myHasValue ? &myValue : nullptr);
    ++myCallCount;
    if (myDispatcher == kDatabase)
        return myInfo->OXADatabaseSupportFunction(myInfo->connID_i, mySelector,
                                                  myHasReferenceWord ? &myReferenceWord : nullptr, data[0],
                                                  sizes[0], data[1], sizes[1], value);
    return myInfo->OXAServerSupportFunction(myInfo->connID_i, mySelector, data[0], sizes[0], data[1], sizes[1],
                                            value);
}

OXAAPI_Status OXAGlueCall::Run()
{
    OXAAPI_Status status = CallHost();
    if (status != kOXAStatusBufferTooSmall || !HasGrowableBuffer())
        return status;
    for (Slot& slot : mySlots) {
        if (slot.kind == SlotKind::kOutput) {
            slot.SetSize(slot.sizeWord);
            slot.sizeWord = slot.GetSize();
        } else if (slot.kind == SlotKind::kInOut) {
            slot.SetSize(slot.sizeWord);
            LoadText(slot);
        }
    }
    if (myPresetsValueAgain)
        myValue = myPresetValue;
    return CallHost();
}

OXAString OXAGlueCall::GetText(int slot_i) const
{
    const Slot& slot = GetSlot(slot_i);
    if (slot.kind != SlotKind::kOutput && slot.kind != SlotKind::kInOut)
        return OXAString();
    // Never read past the buffer, whatever the size word claims.
    OXAUInt32 length = slot.sizeWord < slot.GetSize() ? slot.sizeWord : slot.GetSize();
    return OXAString(slot.GetAddress(), length);
}

bool OXAGlueCall::SendTexts(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i,
                            const OXAString* text1_i, const OXAString* text2_i, const OXAUInt32* value_i)
{
    OXAGlueCall call(info_i, selector_i);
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
    if (call.Run() != kOXAStatusSuccess)
        return false;
    answer_o = call.GetText(1);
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
    if (occurrence_i)
        call.SetValue(*occurrence_i);
    if (call.Run() != kOXAStatusSuccess)
        return false;
    answer_o = call.GetText(2);
    return true;
}

bool OXAGlueCall::GetPairAnswer(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i,
                                OXAUInt32 index_i, OXAUInt32 firstSize_i, OXAString& name_o, OXAString& value_o)
{
    OXAGlueCall call(info_i, selector_i);
    call.SetOutputBuffer(1, firstSize_i);
    call.SetOutputBuffer(2, firstSize_i);
    call.SetValue(index_i);
    if (call.Run() != kOXAStatusSuccess)
        return false;
    name_o = call.GetText(1);
    value_o = call.GetText(2);
    return true;
}

OXAUInt32 OXAGlueCall::GetWord(_OXAAPI_ModuleProcessingInfo* info_i, OXAAPI_ServerFunction selector_i)
{
    OXAGlueCall call(info_i, selector_i);
    call.SetValue(0);
    return call.Run() == kOXAStatusSuccess ? call.GetValue() : 0;
}
