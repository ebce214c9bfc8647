/*
 * Shows warning alerts whose text comes from the module's string table with placeholders replaced,
 * folds a series of result codes into the first failure, and wraps Win32 file reads, writes and
 * seeks so that they answer in the module's result codes.
 */
#include "plugin/sdk/Alerts.h"

#include "plugin/PluginMain.h"
#include "plugin/SuiteHolders.h"
#include "plugin/sdk/NumberText.h"

// Loads message number into text, replaces its placeholders and shows it with the warning icon.
static uint16_t showMessage(HWND owner, int16_t number, bool load, const CountedString* first,
                            const CountedString* second)
{
    CountedString text;
    resetCountedString(text);
    if (load) {
        char loaded[256];
        // At most 255 characters are loaded into the 256-byte buffer; a missing string gives 0, so
        // nothing is appended and the placeholders are replaced in empty text.
        const int n = LoadStringA(moduleInstance, UINT(uint16_t(number)), loaded, 255);
        appendChars(text, int16_t(n > 0 ? n : 0), 0, loaded);
    }
    substitutePlaceholders(text, first, second);
    // A null caption makes Windows show its default caption; MessageBoxA returns 0 when the box
    // cannot be shown.
    return static_cast<uint16_t>(MessageBoxA(owner, text.chars(), nullptr, MB_OK | MB_ICONEXCLAMATION));
}

uint16_t showAlert(int16_t stringNumber, const CountedString* first)
{
    return showMessage(nullptr, stringNumber, stringNumber > 0, first, nullptr);
}

uint16_t showOwnedAlert(HWND owner, int16_t show, int16_t stringNumber, const CountedString* first,
                        const CountedString* second)
{
    if (show == 0)
        return 0;
    return showMessage(owner, stringNumber, true, first, second);
}

bool keepFirstError(int16_t result, int16_t& runningResult)
{
    if (result == 0)
        return true;
    // Example: results 0, -19 and -20 in turn answer true, false and false, and leave
    // runningResult at -19.
    if (runningResult == 0)
        runningResult = result;
    return false;
}

bool keepUserCancel(bool ok, int16_t& runningResult)
{
    if (ok)
        return true;
    if (runningResult == 0)
        runningResult = resultUserCancelled;
    return false;
}

int16_t readFromFile(HANDLE file, void* buffer, int32_t& count)
{
    const DWORD wanted = count > 0 ? DWORD(count) : 0;
    DWORD moved = 0;
    const BOOL ok = ReadFile(file, buffer, wanted, &moved, nullptr);
    count = int32_t(moved);
    // A short transfer also counts as a failure: asking for 100 bytes and getting 40 sets count to
    // 40 and returns -19.
    return (!ok || moved < wanted) ? resultReadError : 0;
}

int16_t writeToFile(HANDLE file, const void* buffer, int32_t& count)
{
    const DWORD wanted = count > 0 ? DWORD(count) : 0;
    DWORD moved = 0;
    const BOOL ok = WriteFile(file, buffer, wanted, &moved, nullptr);
    count = int32_t(moved);
    return (!ok || moved < wanted) ? resultWriteError : 0;
}

int16_t setFilePosition(HANDLE file, int16_t origin, int32_t offset)
{
    const DWORD position = SetFilePointer(file, offset, nullptr, DWORD(uint16_t(origin)));
    // The failure answer is never a position, even when the offset is -1.
    if (position == INVALID_SET_FILE_POINTER)
        return resultWriteError;
    // Example: origin 0 with offset 100 answers 0 when the pointer lands on 100; any other
    // position gives -20.
    return position == DWORD(offset) ? 0 : resultWriteError;
}
