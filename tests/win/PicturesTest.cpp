// The image boxes as their windows move to a monitor of another dpi: each draws the picture made
// for the new dpi, or the next larger reduced (past the largest, that one resampled), never the
// 96-dpi bitmap stretched; and back at 96 dpi the bitmap itself again.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "Support.h"
#include "picture/Picture.h"
#include "resource.h"
#include "win/Bitmaps.h"
#include "win/Dpi.h"
#include "win/Gdi.h"

using namespace testing_support;
using tarvelle::picture::Pixels;

namespace {

Pixels Read(HBITMAP bitmap) {
  Pixels p;
  win::ReadBitmap(bitmap, p);
  return p;
}

// What the box draws when asked to draw itself into a bitmap of its size.
Pixels Drawn(HWND box) {
  RECT r{};
  GetClientRect(box, &r);
  win::WindowDC screen;
  win::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), r.right, r.bottom));
  win::UniqueDC dc(CreateCompatibleDC(screen.get()));
  {
    win::SelectedObject selected(dc.get(), bitmap.get());
    SendMessageW(box, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
  }
  return Read(bitmap.get());
}

Pixels Png(int id) {
  Pixels p;
  EXPECT_TRUE(win::ReadPngResource(nullptr, id, p)) << "resource " << id;
  return p;
}

// The picture's pixels inside the box, at the place the box gives it; false if any differs.
bool Shows(const Pixels& box, const Pixels& picture, bool centred) {
  const int x0 = centred ? (box.width - picture.width) / 2 : 0, y0 = centred ? (box.height - picture.height) / 2 : 0;
  const int w = std::min(picture.width, box.width - x0), h = std::min(picture.height, box.height - y0);
  if (w < picture.width * 9 / 10 || h < picture.height * 9 / 10) return false;
  for (int y = 0; y < h; ++y)
    if (!std::equal(&picture.bgr[static_cast<size_t>(y) * picture.width * 3],
                    &picture.bgr[static_cast<size_t>(y) * picture.width * 3 + w * 3],
                    &box.bgr[(static_cast<size_t>(y + y0) * box.width + x0) * 3]))
      return false;
  return true;
}

TEST(Pictures, EachBoxDrawsThePictureForItsWindowsNewDpi) {
  Program program;
  ASSERT_EQ(FormPrincipal->Dpi(), 96u) << "these tests run at 96 dpi";
  struct Box {
    win::TForm* form;
    int id, bitmap;
    int rendered[3];  // 120, 144, 192 dpi
    bool centred;
  };
  const Box boxes[] = {
      {FormPrincipal, layout::IDC_IMAGE, IDB_BANNER, {IDB_BANNER_120, IDB_BANNER_144, IDB_BANNER_192}, false},
      {FormAbout, layout::IDC_LOGO, IDB_LOGO, {IDB_LOGO_120, IDB_LOGO_144, IDB_LOGO_192}, true},
  };
  struct Step {
    UINT dpi;
    int from;  // which render it is made from: 0, 1, 2 for 120, 144, 192; -1 the 96-dpi bitmap
  };
  // Past the largest, just above 96, one of its own, and back, each after another.
  const Step steps[] = {{240, 2}, {108, 0}, {144, 1}, {192, 2}, {96, -1}, {72, -1}};
  for (const Box& b : boxes) {
    HWND window = b.form->Handle(), box = b.form->FindControl(b.id)->Handle();
    const win::UniqueBitmap at96(static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(b.bitmap), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    const Pixels original = Read(at96.get());
    ASSERT_GT(original.width, 0);
    for (const Step& s : steps) {
      SCOPED_TRACE(std::to_string(b.id) + " at " + std::to_string(s.dpi) + " dpi");
      RECT suggested{};
      GetWindowRect(window, &suggested);
      SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(s.dpi, s.dpi), reinterpret_cast<LPARAM>(&suggested));
      ASSERT_EQ(b.form->Dpi(), s.dpi);
      // At the scale the window is laid out at: the main window at 240 dpi is taller than the screen.
      const UINT scale = b.form->LayoutScale();
      const int width = win::Scale(original.width, scale), height = win::Scale(original.height, scale);
      const Pixels want = tarvelle::picture::Resample(s.from < 0 ? original : Png(b.rendered[s.from]), width, height);
      const Pixels shown = Drawn(box);
      EXPECT_TRUE(Shows(shown, want, b.centred)) << "not the picture made for this dpi";
      if (s.dpi == 96) {
        EXPECT_TRUE(Shows(shown, original, b.centred)) << "not the 96-dpi bitmap itself";
      } else {
        // Each of these, the 96-dpi bitmap stretched as before, must be told apart.
        const Pixels stretched = [&] {
          win::WindowDC screen;
          win::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
          win::UniqueDC dc(CreateCompatibleDC(screen.get())), source(CreateCompatibleDC(screen.get()));
          {
            win::SelectedObject selected(dc.get(), bitmap.get()), from(source.get(), at96.get());
            SetStretchBltMode(dc.get(), HALFTONE);
            SetBrushOrgEx(dc.get(), 0, 0, nullptr);
            StretchBlt(dc.get(), 0, 0, width, height, source.get(), 0, 0, original.width, original.height, SRCCOPY);
          }
          return Read(bitmap.get());
        }();
        EXPECT_FALSE(Shows(shown, stretched, b.centred)) << "the 96-dpi bitmap stretched";
      }
    }
  }
}

}  // namespace
