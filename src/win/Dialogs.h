// The message box, and the seam through which tests see what it would show.
#pragma once
#include <functional>
#include <string>

namespace win {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons MsgDlgButtons(TMsgDlgBtn b) { return 1u << b; }
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// Modal over the main window, centred on the screen, the kind's icon and title, one "OK"
// button; returns when the user presses OK or closes the box.
int MessageDlg(const std::wstring& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx);

// Replaces how boxes are presented; returns the presenter in place before. An empty one
// restores the real box.
using MessageDlgPresenter = std::function<int(const std::wstring& Msg, TMsgDlgType DlgType,
                                              TMsgDlgButtons Buttons, int HelpCtx)>;
MessageDlgPresenter SetMessageDlgPresenter(MessageDlgPresenter presenter);

// The title a box of this kind bears.
const wchar_t* MessageDlgTitle(TMsgDlgType DlgType);

}  // namespace win
