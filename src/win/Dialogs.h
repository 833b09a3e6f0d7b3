// The message box, and the seam through which tests see what it would show.
#pragma once
#include <functional>
#include <string>

namespace win {

// The kinds of box the program shows: each has its icon and its title.
enum TMsgDlgType { mtError, mtInformation };

// Modal over the main window, centred on the screen, the kind's icon and title, one "OK"
// button; returns when the user presses OK or closes the box.
void MessageDlg(const std::wstring& Msg, TMsgDlgType DlgType);

// Replaces how boxes are presented; returns the presenter in place before. An empty one
// restores the real box.
using MessageDlgPresenter = std::function<void(const std::wstring& Msg, TMsgDlgType DlgType)>;
MessageDlgPresenter SetMessageDlgPresenter(MessageDlgPresenter presenter);

}  // namespace win
