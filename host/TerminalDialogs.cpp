/*
 * Runs a ModalDialog on a text terminal: prints its controls, answers its edit fields or buttons
 * from an input stream, and feeds the result back through press, type and track.
 * runDialogOnTerminal picks the field path whenever any edit control exists, and the button path
 * otherwise. Dialog text is widened from Latin-1 and printed as UTF-8.
 */
#include "host/TerminalDialogs.h"

#include "platform/ResourceParser.h"

#include <charconv>
#include <string>

// Tracker action with which the host reports that the user closes a dialog.
static constexpr int32_t kCloseAction = 2;
// A control id pressed when input ends while fields are being asked for; it shares the value 2
// with kCloseAction but is not an action.
static constexpr int32_t kCancelItem = 2;

// Dialog texts are 8-bit Latin-1; the terminal takes UTF-8.
static std::string shown(const std::string& text)
{
    // Each byte becomes the code point of the same value, which is how Latin-1 maps onto Unicode:
    // 0xE9 becomes U+00E9.
    std::u16string wide;
    for (unsigned char c : text)
        wide.push_back(char16_t(c));
    return res::toUtf8(wide);
}

// The static text left of a field on the same line, which labels it.
static std::string labelOf(const ModalDialog& dialog, const DialogControl& field)
{
    const DialogControl* label = nullptr;
    for (const DialogControl& control : dialog.controls()) {
        // The vertical ranges overlap. A control at y 10 with height 12 shares a line with a field
        // at y 20 with height 10, since 10 < 30 and 20 < 22.
        bool sameLine = control.y < field.y + field.height && field.y < control.y + control.height;
        // Among the static controls left of the field, the one with the largest x, which is the
        // nearest, wins.
        if (control.isStatic() && sameLine && control.x < field.x && (!label || control.x > label->x))
            label = &control;
    }
    // Without a label the field is named by its id, as in Field 7.
    return label ? label->text : "Field " + std::to_string(field.id);
}

static const DialogControl* defaultButton(const ModalDialog& dialog)
{
    // The first default button in control order is used.
    for (const DialogControl& control : dialog.controls())
        if (control.isDefaultButton())
            return &control;
    return nullptr;
}

static void show(const ModalDialog& dialog, std::ostream& out)
{
    out << "[" << shown(dialog.caption()) << "]\n";
    for (const DialogControl& control : dialog.controls()) {
        // Only static texts and buttons are listed, and each button shows the id the user types to
        // press it.
        if (control.isStatic())
            out << "  " << shown(control.text) << '\n';
        else if (control.isButton())
            out << "  [" << control.id << "] " << shown(control.text) << '\n';
    }
}

static void askFields(ModalDialog& dialog, std::istream& in, std::ostream& out)
{
    for (const DialogControl& field : dialog.controls()) {
        if (!field.isEdit())
            continue;
        out << shown(labelOf(dialog, field)) << " [" << shown(field.text) << "]: " << std::flush;
        std::string line;
        // End of input presses Cancel and stops, so the remaining fields and the default button
        // are skipped.
        if (!std::getline(in, line)) {
            out << '\n';
            dialog.press(kCancelItem);
            return;
        }
        if (!line.empty())
            dialog.type(field.id, line);
    }
    // Without a default button, nothing is pressed after the fields.
    if (const DialogControl* confirm = defaultButton(dialog))
        dialog.press(confirm->id);
}

static void offerButtons(ModalDialog& dialog, std::istream& in, std::ostream& out)
{
    std::string line;
    while (!dialog.ended()) {
        out << "Button number to press, empty line to close: " << std::flush;
        if (!std::getline(in, line) || line.empty())
            break;
        // Only a number the box lists as a button presses it.
        int32_t id = 0;
        const char* end = line.data() + line.size();
        const std::from_chars_result read = std::from_chars(line.data(), end, id);
        // The whole line must parse as a number, so "3x" or "12 " is rejected, as is an id that
        // press refuses.
        if (read.ec != std::errc() || read.ptr != end || !dialog.press(id))
            out << "No such button: " << line << '\n';
    }
    // Close is sent however the loop ends: after a press that ended the dialog, on an empty line,
    // or at end of input.
    dialog.track(kCloseAction);
}

void runDialogOnTerminal(ModalDialog& dialog, std::istream& in, std::ostream& out, bool interactive)
{
    bool hasFields = false;
    // Any edit control makes this a field dialog, whatever buttons it also has.
    for (const DialogControl& control : dialog.controls())
        hasFields = hasFields || control.isEdit();

    if (hasFields) {
        out << "[" << shown(dialog.caption()) << "]\n";
        if (interactive) {
            askFields(dialog, in, out);
            return;
        }
        // Without interaction, each field is printed with its current text and accepted as it
        // stands.
        for (const DialogControl& field : dialog.controls())
            if (field.isEdit())
                out << shown(labelOf(dialog, field)) << ": " << shown(field.text) << '\n';
        if (const DialogControl* confirm = defaultButton(dialog))
            dialog.press(confirm->id);
        return;
    }

    show(dialog, out);
    if (interactive)
        offerButtons(dialog, in, out);
    else
        dialog.track(kCloseAction);
}
