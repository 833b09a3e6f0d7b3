// What a window holds and where, as laid out at 96 dpi. Each window keeps one table of these.
#pragma once

namespace win {

enum class Kind { Button, RadioButton, Edit, Label, Panel, Image };

enum LayoutFlags : unsigned {
  NoFlags = 0,
  Centred = 1u << 0,    // label text, or picture within its box
  WordWrap = 1u << 1,   // label text wraps at the box's width
  Selected = 1u << 2,   // option selected at start
};

struct Bounds {
  int left, top, width, height;
};

struct LayoutItem {
  int id;               // control id; also what tests find the control by
  Kind kind;
  int parent;           // id of the containing panel, 0 for the window itself
  Bounds bounds;        // within the parent's client area
  const wchar_t* text;  // caption, or nullptr
  const wchar_t* hint;  // tooltip, or nullptr for none
  unsigned flags;
  int picture;          // bitmap resource of an image, 0 otherwise
};

enum class Frame {
  Single,  // fixed border, system menu and minimise box
  Dialog,  // dialog frame, close box only, no icon
};

struct FormLayout {
  const wchar_t* caption;
  int clientWidth, clientHeight;
  Frame frame;
  bool centred;         // centre on the screen, else at left/top
  int left, top;        // window position at 96 dpi when not centred
  const LayoutItem* items;
  int count;
};

template <int N>
constexpr FormLayout MakeLayout(const wchar_t* caption, int w, int h, Frame frame, bool centred,
                                int left, int top, const LayoutItem (&items)[N]) {
  return FormLayout{caption, w, h, frame, centred, left, top, items, N};
}

}  // namespace win
