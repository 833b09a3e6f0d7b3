// What the image boxes show at the display's dpi, read back from the screen and compared with
// the program's own resources: at 96 dpi the bitmaps, pixel for pixel; at 120, 144 and 192 the
// pictures rendered for that scaling; at any other the next larger reduced. Above 96 dpi, what is
// shown must also be far from the 96-dpi bitmap stretched, as it was drawn before.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Steps.h"
#include "picture/Picture.h"
#include "resource.h"
#include "win/Bitmaps.h"
#include "win/Dpi.h"
#include "win/Gdi.h"

namespace e2e {
namespace {

using namespace layout;
using tarvelle::picture::Pixels;

struct Picture {
  const char* name;
  const wchar_t* className;
  int openButton;  // 0 for the main window
  int box;
  int bitmap;
  int rendered[3];  // at 120, 144 and 192 dpi
  bool centred;
};
const Picture kPictures[] = {
    {"banner", L"TFormPrincipal", 0, IDC_IMAGE, IDB_BANNER, {IDB_BANNER_120, IDB_BANNER_144, IDB_BANNER_192}, false},
    {"logo", L"TFormAbout", IDC_BTNABOUT, IDC_LOGO, IDB_LOGO, {IDB_LOGO_120, IDB_LOGO_144, IDB_LOGO_192}, true},
};
constexpr UINT kRenderedDpis[] = {120, 144, 192};

// The pixels of a bitmap.
Pixels Read(HBITMAP bitmap) {
  Pixels p;
  win::ReadBitmap(bitmap, p);
  return p;
}

// What `draw` puts into a fresh bitmap of that size.
template <class Draw>
Pixels Drawn(int width, int height, Draw draw) {
  win::WindowDC screen;
  win::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
  win::UniqueDC dc(CreateCompatibleDC(screen.get()));
  {
    win::SelectedObject selected(dc.get(), bitmap.get());
    draw(dc.get());
  }
  return Read(bitmap.get());
}

// What the box shows on the screen. Read from the screen's own device context: another
// process's window has nothing for this one to read through its own.
Pixels Shown(HWND box) {
  RECT r{};
  GetClientRect(box, &r);
  POINT at{0, 0};
  ClientToScreen(box, &at);
  win::WindowDC screen;
  return Drawn(r.right, r.bottom, [&](HDC dc) { BitBlt(dc, 0, 0, r.right, r.bottom, screen.get(), at.x, at.y, SRCCOPY); });
}

// The resources of the program file running.
class Resources {
 public:
  explicit Resources(HANDLE process) {
    wchar_t path[MAX_PATH];
    DWORD length = MAX_PATH;
    if (QueryFullProcessImageNameW(process, 0, path, &length))
      module_ = LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  }
  ~Resources() { if (module_) FreeLibrary(module_); }
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;
  win::UniqueBitmap Bitmap(int id) const {
    return win::UniqueBitmap(static_cast<HBITMAP>(
        LoadImageW(module_, MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  }
  Pixels Png(int id) const {
    Pixels p;
    EXPECT_TRUE(win::ReadPngResource(module_, id, p)) << "resource " << id;
    return p;
  }

 private:
  HMODULE module_ = nullptr;
};

// The part of `picture` that lies in a box of `box`'s size, placed at (x, y) in it.
struct Region {
  int x, y, width, height;
};
Region Placed(const Pixels& box, const Pixels& picture, bool centred) {
  const int x = centred ? (box.width - picture.width) / 2 : 0, y = centred ? (box.height - picture.height) / 2 : 0;
  return Region{x, y, std::min(picture.width, box.width - x), std::min(picture.height, box.height - y)};
}

// Over the region: how many bytes differ, and by how much on average.
struct Difference {
  long bytes = 0;
  double mean = 0;
};
Difference Compare(const Pixels& box, const Region& r, const Pixels& picture) {
  Difference d;
  double total = 0;
  for (int y = 0; y < r.height; ++y)
    for (int i = 0; i < r.width * 3; ++i) {
      const int a = box.bgr[(static_cast<size_t>(y + r.y) * box.width + r.x) * 3 + i];
      const int b = picture.bgr[static_cast<size_t>(y) * picture.width * 3 + i];
      d.bytes += a != b;
      total += std::abs(a - b);
    }
  d.mean = total / (3.0 * r.width * r.height);
  return d;
}

using Pictures = ProgramTest;

TEST_F(Pictures, EachBoxShowsThePictureMadeForTheDisplaysDpi) {
  const UINT dpi = ExpectedDpi();
  ASSERT_EQ(GetDpiForWindow(main), dpi) << "the program does not run at the display's dpi";
  const Resources resources(program.Process());
  for (const Picture& p : kPictures) {
    SCOPED_TRACE(p.name);
    HWND window = p.openButton ? Open(p.openButton, p.className) : main;
    ASSERT_NE(window, nullptr);
    // Wholly on the screen, wherever the window stands, so that what is read back was drawn.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(program.Settled());
    const win::UniqueBitmap at96 = resources.Bitmap(p.bitmap);
    const Pixels original = Read(at96.get());
    ASSERT_GT(original.width, 0);
    const int width = win::Scale(original.width, dpi), height = win::Scale(original.height, dpi);

    // What the program should draw: the bitmap at 96 dpi, the render made for the dpi where
    // there is one, else the next larger (the largest past them all) reduced.
    Pixels want = original;
    if (dpi < 96) {
      want = tarvelle::picture::Resample(original, width, height);
    } else if (dpi != 96) {
      int chosen = 2;
      while (chosen > 0 && kRenderedDpis[chosen - 1] >= dpi) --chosen;
      want = tarvelle::picture::Resample(resources.Png(p.rendered[chosen]), width, height);
    }
    ASSERT_EQ(want.width * 10000 + want.height, width * 10000 + height);

    HWND box = Control(window, p.box);
    Pixels shown;
    Region region{};
    Difference d;
    // Looked at again until right, for a paint still on its way.
    WaitUntil([&] {
      shown = Shown(box);
      region = Placed(shown, want, p.centred);
      d = Compare(shown, region, want);
      return d.bytes == 0;
    }, 3000);
    ASSERT_GT(region.width * region.height, width * height * 9 / 10) << "the box hides most of the picture";
    EXPECT_EQ(d.bytes, 0) << "bytes unlike the picture at " << dpi << " dpi, " << d.mean << " apart on average";

    if (dpi != 96) {
      // Drawn as before: the 96-dpi bitmap stretched to the size with the system's halftone.
      const Pixels stretched = Drawn(width, height, [&](HDC dc) {
        win::UniqueDC source(CreateCompatibleDC(dc));
        win::SelectedObject selected(source.get(), at96.get());
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, 0, 0, width, height, source.get(), 0, 0, original.width, original.height, SRCCOPY);
      });
      // Here 2.3 at 120 dpi to 4.2 at 192, on average over every byte; 0 for the stretch itself.
      const Difference from96 = Compare(shown, region, stretched);
      std::printf("%s at %u dpi: %.2f apart from the 96-dpi bitmap stretched\n", p.name, dpi, from96.mean);
      EXPECT_GT(from96.mean, 1.0) << "as close to the 96-dpi bitmap stretched as to a picture of its own";
    }
  }
}

}  // namespace
}  // namespace e2e
