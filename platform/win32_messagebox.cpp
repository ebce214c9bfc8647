// Message boxes recorded instead of shown, for systems other than Windows.
#ifndef _WIN32

#include "platform/win32.h"

// Each message box passed to MessageBoxA is appended here, in the order shown, until
// kxClearMessageBoxes empties the list.
static std::vector<KxMessageBox> shownBoxes;
static KxMessageBoxAnswer chooseAnswer = nullptr;

// The low four bits choose the button set. Yes/no styles answer IDYES; every other set answers
// IDOK. For example, MB_OKCANCEL | MB_ICONWARNING (0x31) masks to 1, so the answer is IDOK.
static int firstButton(UINT type)
{
    switch (type & 0x0F) {
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    default:
        return IDOK;
    }
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    KxMessageBox box;
    box.owner = owner;
    box.text = text ? text : "";
    box.hasCaption = caption != nullptr;
    box.caption = caption ? caption : "";
    box.type = type;
    const int answer = chooseAnswer ? chooseAnswer(box) : firstButton(type);
    // A box whose hook answers 0 is not recorded.
    if (answer != 0)
        shownBoxes.push_back(box);
    return answer;
}

const std::vector<KxMessageBox>& kxShownMessageBoxes()
{
    return shownBoxes;
}

void kxClearMessageBoxes()
{
    shownBoxes.clear();
}

void kxSetMessageBoxAnswer(KxMessageBoxAnswer answer)
{
    chooseAnswer = answer;
}

#endif
