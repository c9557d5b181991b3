/*
 * Turns each catalogue TemplateDesign into a template's files. IniText writes the design's keys as
 * INI text. Page draws the background, then a sample picture and a frame for each slot, then the
 * three buttons. WriteTemplate writes everything into outputFolder/category/name and stops at the
 * first failure, leaving files already written in place. Generate runs it over Catalogue() in
 * order, and WriteSheet tiles every composed page two to a row on one PNG.
 */
#include "tools/templategen/Generator.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "tools/templategen/Artwork.h"

namespace templategen {

namespace {

// Only the low 24 bits are printed, so 0x12ABCDEF gives "#ABCDEF". Eight chars hold '#', six
// digits and the terminator.
std::string Colour(uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", rgb & 0xFFFFFF);
  return text;
}

// Written as left,top,right,bottom, so {10,20,110,95} gives "10,20,110,95", the form the
// committed-template test parses back.
std::string Rectangle(const Rect& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) + "," +
         std::to_string(rect.bottom);
}

// Draws `picture` scaled into `place` on `cr`.
void DrawScaled(cairo_t* cr, cairo_surface_t* picture, const Rect& place) {
  // The two scales are independent, so the picture is stretched to fill the place. A 64 x 64
  // button drawn into a 48 x 32 place scales by 0.75 and 0.5.
  const double scaleX = double(place.Width()) / cairo_image_surface_get_width(picture);
  const double scaleY = double(place.Height()) / cairo_image_surface_get_height(picture);
  cairo_save(cr);
  cairo_translate(cr, place.left, place.top);
  cairo_scale(cr, scaleX, scaleY);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_restore(cr);
}

Surface Background(const TemplateDesign& design, int width = kCanvasWidth) {
  Surface surface = NewSurface(width, kCanvasHeight);
  Context cr = NewContext(surface);
  PaintBackground(cr.get(), design, width);
  return surface;
}

Surface Page(const TemplateDesign& design) {
  Surface page = Background(design);
  Context cr = NewContext(page);
  const Surface frame = DrawFrame(design);
  // Counted per slot so each frame gets its own sample variant.
  int variant = 0;
  // Order matters for each slot. The sample goes first, at the window's offset inside the slot.
  // The frame picture then goes over the whole slot, so its opaque ring hides the picture's edges
  // and its transparent window shows the picture.
  for (const Rect& slot : design.slots) {
    const Rect& window = design.frameWindow;
    cairo_save(cr.get());
    cairo_translate(cr.get(), slot.left + window.left, slot.top + window.top);
    PaintSamplePicture(cr.get(), design, variant++, window.Width(), window.Height());
    cairo_restore(cr.get());
    DrawScaled(cr.get(), frame.get(), slot);
  }
  // Buttons go on last, above the frames. Each temporary DrawButton surface lives until the end of
  // its statement, long enough for DrawScaled.
  DrawScaled(cr.get(), DrawButton(design, ButtonKind::Previous).get(), design.prev);
  DrawScaled(cr.get(), DrawButton(design, ButtonKind::Play).get(), design.play);
  DrawScaled(cr.get(), DrawButton(design, ButtonKind::Next).get(), design.next);
  return page;
}

// Binary mode keeps the "\n" endings as written. The stream is checked after close, so a failure
// to open, write or flush all answer false.
bool WriteText(const std::string& text, const std::filesystem::path& path, std::string* error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (file) return true;
  *error = "cannot write '" + path.string() + "'";
  return false;
}

}  // namespace

// Three sections in a fixed order. The slots are numbered slot0 to slotN-1 after their count, and
// the title colour is the palette's caption colour.
std::string IniText(const TemplateDesign& design) {
  std::string text;
  auto line = [&](const std::string& key, const std::string& value) { text += key + "=" + value + "\n"; };
  const Palette& colours = design.palette;
  text += "[main]\n";
  line("name", design.name);
  line("category", design.category);
  line("preview", kPreviewFile);
  line("background", kBackgroundFile);
  line("wide_background", kWideBackgroundFile);
  line("frame0_image", kFrameFile);
  line("frame_window", Rectangle(design.frameWindow));
  line("slots", std::to_string(design.slots.size()));
  for (size_t n = 0; n < design.slots.size(); ++n) line("slot" + std::to_string(n), Rectangle(design.slots[n]));
  line("heading", "Main Menu");
  line("heading_rect", Rectangle(design.heading));
  line("heading_font", design.headingFont);
  line("heading_size", std::to_string(design.headingSize));
  line("heading_color", Colour(colours.heading));
  line("title_font", design.titleFont);
  line("title_size", std::to_string(design.titleSize));
  line("title_color", Colour(colours.caption));
  text += "\n[buttons]\n";
  line("prevbtn", kPrevFile);
  line("playbtn", kPlayFile);
  line("nextbtn", kNextFile);
  line("prev_rect", Rectangle(design.prev));
  line("play_rect", Rectangle(design.play));
  line("next_rect", Rectangle(design.next));
  text += "\n[highlight]\n";
  line("highlight_color", Colour(colours.highlight));
  line("select_color", Colour(colours.select));
  return text;
}

RgbaImage ComposePage(const TemplateDesign& design) { return ToRgba(Page(design).get()); }

// create_directories with an error_code reports failure instead of throwing, and succeeds when the
// folder already exists. The INI takes the folder's name, as in Landscape/sea1/sea1.ini.
bool WriteTemplate(const TemplateDesign& design, const std::filesystem::path& outputFolder, std::string* error) {
  const std::filesystem::path folder = outputFolder / design.category / design.name;
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure) {
    *error = "cannot create '" + folder.string() + "': " + failure.message();
    return false;
  }
  if (!WriteText(IniText(design), folder / (design.name + ".ini"), error)) return false;
  if (!WriteJpeg(ToRgba(Background(design).get()), folder / kBackgroundFile, kJpegQuality, error)) return false;
  if (!WriteJpeg(ToRgba(Background(design, kWideWidth).get()), folder / kWideBackgroundFile, kJpegQuality, error))
    return false;

  // The preview: the composed page shrunk to the template list's picture.
  const Surface page = Page(design);
  Surface preview = NewSurface(kPreviewWidth, kPreviewHeight);
  {
    // The braces release the drawing context before the preview's pixels are converted.
    Context cr = NewContext(preview);
    DrawScaled(cr.get(), page.get(), {0, 0, kPreviewWidth, kPreviewHeight});
  }
  if (!WriteJpeg(ToRgba(preview.get()), folder / kPreviewFile, kJpegQuality, error)) return false;

  // && stops at the first failing picture, so `error` holds that file's message.
  return WritePng(ToRgba(DrawFrame(design).get()), folder / kFrameFile, error) &&
         WritePng(ToRgba(DrawButton(design, ButtonKind::Previous).get()), folder / kPrevFile, error) &&
         WritePng(ToRgba(DrawButton(design, ButtonKind::Play).get()), folder / kPlayFile, error) &&
         WritePng(ToRgba(DrawButton(design, ButtonKind::Next).get()), folder / kNextFile, error);
}

// The first failing template stops the run; templates written before it remain.
bool Generate(const std::filesystem::path& outputFolder, std::string* error) {
  for (const TemplateDesign& design : Catalogue())
    if (!WriteTemplate(design, outputFolder, error)) return false;
  return true;
}

bool WriteSheet(const std::filesystem::path& file, std::string* error) {
  const std::vector<TemplateDesign> all = Catalogue();
  constexpr int kColumns = 2, kGap = 8;
  // Rows round up, so five designs give three rows. With a 720 x 540 canvas the sheet is 2*720+3*8
  // = 1464 wide and 3*540+4*8 = 1652 high.
  const int rows = int(all.size() + kColumns - 1) / kColumns;
  Surface sheet = NewSurface(kColumns * kCanvasWidth + (kColumns + 1) * kGap, rows * kCanvasHeight + (rows + 1) * kGap);
  Context cr = NewContext(sheet);
  // The grey shows in the gaps between pages.
  cairo_set_source_rgb(cr.get(), 0.5, 0.5, 0.5);
  cairo_paint(cr.get());
  for (size_t n = 0; n < all.size(); ++n) {
    // The column is n % 2 and the row n / 2. With that canvas, n = 3 lands at x = 8+728 = 736, y =
    // 8+548 = 556.
    const int x = kGap + int(n % kColumns) * (kCanvasWidth + kGap),
              y = kGap + int(n / kColumns) * (kCanvasHeight + kGap);
    cairo_set_source_surface(cr.get(), Page(all[n]).get(), x, y);
    cairo_paint(cr.get());
  }
  return WritePng(ToRgba(sheet.get()), file, error);
}

}  // namespace templategen
