#pragma once
// The command-line host's user: shows a dialog on a text terminal and, when someone is there to
// answer, asks for the fields and buttons line by line.

#include "host/DialogManager.h"

#include <istream>
#include <ostream>

// A dialog with text fields asks for each field (an empty line keeps what it shows) and then
// presses the default button; end of input presses Cancel. A dialog without fields offers its
// buttons by number until an empty line closes it. Without `interactive` the dialog is shown and
// taken as it stands: the default button is pressed, or the dialog is closed.
void runDialogOnTerminal(ModalDialog& dialog, std::istream& in, std::ostream& out, bool interactive);
