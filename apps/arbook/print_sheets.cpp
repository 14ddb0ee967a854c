/*
 * Lays page pictures out on A4 sheets and draws them, or a chessboard, into a PDF. layOut does the
 * arithmetic in millimetres for one book; writeBooks runs it for every book before it creates a
 * file, then draws sheet after sheet through one PdfFile, loading each picture when its turn
 * comes. PdfFile writes to a temporary file and renames it in finish(), so an exception before
 * that leaves the target untouched. The layout code is built in any case, while drawing needs
 * cairo and OpenCV; without them the writing functions only throw.
 */
#include "apps/arbook/print_sheets.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <system_error>

#ifdef ARBOOK_HAVE_CAIRO
#include <cairo-pdf.h>
#include <cairo.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace arbook::print {

namespace {

// Slack for rounding, so that a quotient a hair under a whole number still counts as that number
// and a board of exactly the largest size is accepted.
constexpr double kEps = 1e-6;
// Gap and length add up to 4.5 mm, which must stay within kMarkSpace (5 mm) or the marks of
// neighbouring pages would run into each other.
constexpr double kMarkGap = 1.5;     // mm between a page's edge and its crop mark
constexpr double kMarkLength = 3.0;  // mm

// "200", "266.7": a size to a tenth of a millimetre, without a trailing ".0".
std::string mm(double v) {
  std::string s = fmt::format("{:.1f}", v);
  if (s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

struct Grid {
  double sheetW, sheetH;
  int cols, rows;
};

// Tries portrait, then landscape; a tie keeps portrait, and cols == 0 means the cell fits neither
// way. A cell of 110 x 160 mm goes once on a portrait sheet (210 / 110 and 287 / 160 both give 1)
// but twice on a landscape one (297 / 110 gives 2, 200 / 160 gives 1), so landscape wins.
Grid bestGrid(double cellW, double cellH) {
  Grid best{kA4Short, kA4Long, 0, 0};
  for (const auto& [w, h] : {std::pair{kA4Short, kA4Long}, std::pair{kA4Long, kA4Short}}) {
    const int cols = int(std::floor(w / cellW + kEps));
    const int rows = int(std::floor((h - kHeader) / cellH + kEps));
    if (cols > 0 && rows > 0 && cols * rows > best.cols * best.rows) best = {w, h, cols, rows};
  }
  return best;
}

// The temporary file a PDF is written to before it takes `out`'s place.
std::filesystem::path partialFile(const std::filesystem::path& out) {
  // It lies in the same folder as the target so that the rename stays within one file system; the
  // process id keeps two runs with the same target apart.
  return out.parent_path() / fmt::format(".{}.{}.partial", out.filename().string(), ::getpid());
}

}  // namespace

std::vector<Sheet> layOut(const std::vector<PrintPage>& pages) {
  std::vector<Sheet> sheets;
  if (pages.empty()) return sheets;
  double cellW = 0, cellH = 0;
  for (const PrintPage& p : pages) {
    // Written as !(x > 0) so that NaN is refused along with zero and negative sizes.
    if (!(p.widthMm > 0) || !(p.heightMm > 0) || !std::isfinite(p.widthMm) || !std::isfinite(p.heightMm))
      throw std::runtime_error(fmt::format("page '{}': no printed size", p.name));
    // Each page is tried alone first, so that the error can name the one at fault.
    if (bestGrid(p.widthMm + 2 * kMarkSpace, p.heightMm + 2 * kMarkSpace).cols == 0)
      throw std::runtime_error(fmt::format(
          "page '{}' is {} x {} mm: with its crop marks it does not fit on an A4 sheet ({} x {} mm at most)",
          p.name, mm(p.widthMm), mm(p.heightMm), mm(kA4Short - 2 * kMarkSpace),
          mm(kA4Long - kHeader - 2 * kMarkSpace)));
    // All cells of a book share one size, the widest width by the tallest height, even if no
    // single page has both.
    cellW = std::max(cellW, p.widthMm + 2 * kMarkSpace);
    cellH = std::max(cellH, p.heightMm + 2 * kMarkSpace);
  }
  // Pages of 250 x 100 and 100 x 250 mm each pass the test above, but their common cell of 260 x
  // 260 mm fits neither orientation.
  Grid g = bestGrid(cellW, cellH);
  if (g.cols == 0)  // each fits, but the widest and the tallest not in one orientation
    throw std::runtime_error(fmt::format("the pages are up to {} mm wide and {} mm tall: no A4 sheet holds both "
                                         "with their crop marks",
                                         mm(cellW - 2 * kMarkSpace), mm(cellH - 2 * kMarkSpace)));
  // The space left over is split evenly, below the header in the vertical direction. Two cells of
  // 110 x 160 mm on a landscape sheet give x0 = (297 - 220) / 2 = 38.5 and y0 = 10 + (200 - 160) /
  // 2 = 30.
  const double x0 = (g.sheetW - g.cols * cellW) / 2;
  const double y0 = kHeader + (g.sheetH - kHeader - g.rows * cellH) / 2;
  const std::size_t perSheet = std::size_t(g.cols) * std::size_t(g.rows);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i % perSheet == 0) sheets.push_back({g.sheetW, g.sheetH, {}});
    // Slots fill row by row: with two columns, slot 3 is the second column of the second row.
    const std::size_t slot = i % perSheet;
    const double cx = x0 + double(slot % std::size_t(g.cols)) * cellW;
    const double cy = y0 + double(slot / std::size_t(g.cols)) * cellH;
    // A page smaller than the cell is centred in it, so the stored corner is the page's own and
    // not the cell's.
    sheets.back().pages.push_back(
        {i, cx + (cellW - pages[i].widthMm) / 2, cy + (cellH - pages[i].heightMm) / 2});
  }
  return sheets;
}

#ifdef ARBOOK_HAVE_CAIRO

namespace {

// PDF lengths are in points, 72 to an inch of 25.4 mm.
constexpr double kPointsPerMm = 72.0 / 25.4;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDeleter {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// A page picture as a cairo image: premultiplied BGRA, as cairo keeps it.
struct Picture {
  // The surface draws straight from this memory without owning it, so the pixels must outlive it.
  // Members are destroyed in reverse order, which keeps `surface` the first to go.
  cv::Mat pixels;
  Surface surface;
};

cv::Mat readPicture(const std::filesystem::path& file) {
  std::error_code ec;
  // With the error code a file system error does not throw but counts as not found.
  if (!std::filesystem::is_regular_file(file, ec))
    throw std::runtime_error(fmt::format("{}: page picture not found", file.string()));
  // Keeps an alpha channel and 16-bit depth, which loadPicture handles itself; a failed decode
  // gives an empty matrix.
  cv::Mat m = cv::imread(file.string(), cv::IMREAD_UNCHANGED);
  if (m.empty()) throw std::runtime_error(fmt::format("{}: page picture cannot be decoded", file.string()));
  return m;
}

Picture loadPicture(const std::filesystem::path& file) {
  cv::Mat m = readPicture(file);
  // 16-bit values are divided by 257, so 65535 becomes 255; other depths are multiplied by 255,
  // which suits floats from 0 to 1.
  if (m.depth() != CV_8U) m.convertTo(m, CV_8U, m.depth() == CV_16U ? 1.0 / 257 : 255.0);
  Picture p;
  switch (m.channels()) {
    case 1: cv::cvtColor(m, p.pixels, cv::COLOR_GRAY2BGRA); break;
    case 3: cv::cvtColor(m, p.pixels, cv::COLOR_BGR2BGRA); break;
    case 4: p.pixels = m.clone(); break;
    default: throw std::runtime_error(fmt::format("{}: page picture has {} channels", file.string(), m.channels()));
  }
  // Colour is scaled by alpha in place; otherwise a clear pixel that still holds a colour would
  // tint the paper.
  for (int y = 0; y < p.pixels.rows; ++y)
    for (auto* px = p.pixels.ptr<cv::Vec4b>(y), *end = px + p.pixels.cols; px != end; ++px)
      for (int c = 0; c < 3; ++c) (*px)[c] = cv::saturate_cast<uchar>((*px)[c] * (*px)[3] / 255.0 + 0.5);
  p.surface.reset(cairo_image_surface_create_for_data(p.pixels.data, CAIRO_FORMAT_ARGB32, p.pixels.cols,
                                                      p.pixels.rows, int(p.pixels.step)));
  // cairo reports failure through a surface in an error state, not a null pointer, so the status
  // has to be asked.
  if (cairo_surface_status(p.surface.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error(fmt::format("{}: page picture of {}x{} pixels cannot be printed", file.string(),
                                         p.pixels.cols, p.pixels.rows));
  return p;
}

// `y` is the text's baseline. The size is in millimetres only because PdfFile::sheet has scaled
// the context.
void text(cairo_t* cr, double x, double y, const std::string& s, double sizeMm, bool centred, bool bold = false) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, sizeMm);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  cairo_move_to(cr, centred ? x - e.x_advance / 2 : x, y);
  cairo_show_text(cr, s.c_str());
}

// Each corner gets two strokes pointing away from the page, so no ink falls on it. For a left edge
// at x = 50 the horizontal ones run from 48.5 to 45.5.
void cropMarks(cairo_t* cr, double x, double y, double w, double h) {
  cairo_set_line_width(cr, 0.2);
  for (const double cx : {x, x + w})
    for (const double cy : {y, y + h}) {
      const double dx = cx == x ? -1 : 1, dy = cy == y ? -1 : 1;
      cairo_move_to(cr, cx + dx * kMarkGap, cy);
      cairo_line_to(cr, cx + dx * (kMarkGap + kMarkLength), cy);
      cairo_move_to(cr, cx, cy + dy * kMarkGap);
      cairo_line_to(cr, cx, cy + dy * (kMarkGap + kMarkLength));
    }
  cairo_stroke(cr);
}

// A PDF being written to its partial file, put in place by `finish`.
class PdfFile {
 public:
  PdfFile(const std::filesystem::path& out, double wMm, double hMm) : out_(out), partial_(partialFile(out)) {
    surface_.reset(cairo_pdf_surface_create(partial_.c_str(), wMm * kPointsPerMm, hMm * kPointsPerMm));
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) fail();
    cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR, "arbook");
    cr_.reset(cairo_create(surface_.get()));
  }
  // Without a completed finish() the partial file is removed. Context and surface go first so that
  // cairo has closed the file by then.
  ~PdfFile() {
    if (!done_) {
      cr_.reset();
      surface_.reset();
      std::error_code ec;
      std::filesystem::remove(partial_, ec);
    }
  }
  // Starts a sheet of this size, drawn in millimetres from its top left corner.
  cairo_t* sheet(double wMm, double hMm) {
    // Ends the sheet before, which must happen ahead of the new size because cairo applies a size
    // to the current page. The first call has nothing to end.
    if (started_) cairo_show_page(cr_.get());
    started_ = true;
    cairo_pdf_surface_set_size(surface_.get(), wMm * kPointsPerMm, hMm * kPointsPerMm);
    // The matrix outlives cairo_show_page; without the reset the scales would multiply from sheet
    // to sheet.
    cairo_identity_matrix(cr_.get());
    cairo_scale(cr_.get(), kPointsPerMm, kPointsPerMm);
    return cr_.get();
  }
  void finish() {
    cr_.reset();
    // Writes out what is left, so that a late failure such as a full disk shows in the status
    // before the rename.
    cairo_surface_finish(surface_.get());
    if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) fail();
    surface_.reset();
    std::error_code ec;
    std::filesystem::rename(partial_, out_, ec);
    if (ec) throw std::runtime_error(fmt::format("{}: cannot be written: {}", out_.string(), ec.message()));
    // Set only after the rename, so a failed one still has the destructor remove the partial file.
    done_ = true;
  }

 private:
  // Reads the status from surface_, so it must be called before that is reset.
  [[noreturn]] void fail() {
    throw std::runtime_error(fmt::format("{}: cannot be written: {}", out_.string(),
                                         cairo_status_to_string(cairo_surface_status(surface_.get()))));
  }
  std::filesystem::path out_, partial_;
  Surface surface_;
  // Declared after the surface so that it is destroyed before it.
  Context cr_;
  bool started_ = false, done_ = false;
};

}  // namespace

bool available() { return true; }

double pictureAspect(const std::filesystem::path& picture) {
  const cv::Mat m = readPicture(picture);
  return double(m.rows) / m.cols;
}

Written writeBooks(const std::vector<PrintBook>& books, const std::filesystem::path& out,
                   const std::function<void(const PrintBook&, const std::vector<Sheet>&)>& progress) {
  // An impossible layout in any book throws here, before the partial file exists.
  std::vector<std::vector<Sheet>> layouts;
  for (const PrintBook& b : books) layouts.push_back(layOut(b.pages));
  PdfFile pdf(out, kA4Short, kA4Long);
  Written written;
  for (std::size_t b = 0; b < books.size(); ++b) {
    const PrintBook& book = books[b];
    if (progress) progress(book, layouts[b]);
    for (std::size_t s = 0; s < layouts[b].size(); ++s) {
      const Sheet& sheet = layouts[b][s];
      cairo_t* cr = pdf.sheet(sheet.widthMm, sheet.heightMm);
      cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
      text(cr, sheet.widthMm / 2, 6.5,
           fmt::format("{}, sheet {} of {}: print at actual size (100 %), not fitted to the paper", book.title,
                       s + 1, layouts[b].size()),
           3.0, true);
      for (const Placed& placed : sheet.pages) {
        const PrintPage& page = book.pages[placed.page];
        const Picture pic = loadPicture(page.picture);
        cairo_save(cr);
        cairo_translate(cr, placed.x, placed.y);
        // Makes one unit one picture pixel: 800 pixels across 120 mm give 0.15 mm each. The
        // restore below brings back millimetres for the marks and caption.
        cairo_scale(cr, page.widthMm / pic.pixels.cols, page.heightMm / pic.pixels.rows);
        cairo_set_source_surface(cr, pic.surface.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_rectangle(cr, 0, 0, pic.pixels.cols, pic.pixels.rows);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cropMarks(cr, placed.x, placed.y, page.widthMm, page.heightMm);
        cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
        text(cr, placed.x + page.widthMm / 2, placed.y + page.heightMm + 3.6,
             fmt::format("{}  \u00b7  {} x {} mm", page.name, mm(page.widthMm), mm(page.heightMm)), 2.6, true);
        ++written.pages;
      }
      ++written.sheets;
    }
  }
  pdf.finish();
  return written;
}

void writeBoard(const std::filesystem::path& out, int cols, int rows, double squareMm) {
  constexpr double margin = 10, caption = 14;
  // Inner corners lie between squares, so each direction has one square more than corners.
  const int across = cols + 1, down = rows + 1;  // squares
  // The largest square that either orientation can hold. For 9 x 6 corners (10 x 7 squares)
  // landscape gives min(277 / 10, 176 / 7) = 25.14 mm and portrait 19 mm; the error rounds down to
  // 25.1 so that the size it names does fit.
  double best = 0;
  for (const auto& [w, h] : {std::pair{kA4Long, kA4Short}, std::pair{kA4Short, kA4Long}})
    best = std::max(best, std::min((w - 2 * margin) / across, (h - 2 * margin - caption) / down));
  if (!(squareMm > 0) || squareMm > best + kEps)
    throw std::runtime_error(fmt::format("--square {}: a board of {} x {} squares of {} mm does not fit on an A4 "
                                         "sheet; squares of at most {} mm do",
                                         mm(squareMm), across, down, mm(squareMm), mm(std::floor(best * 10) / 10)));
  // Landscape when the board fits that way, else portrait.
  const bool landscape = across * squareMm <= kA4Long - 2 * margin + kEps &&
                         down * squareMm <= kA4Short - 2 * margin - caption + kEps;
  const double sheetW = landscape ? kA4Long : kA4Short, sheetH = landscape ? kA4Short : kA4Long;
  PdfFile pdf(out, sheetW, sheetH);
  cairo_t* cr = pdf.sheet(sheetW, sheetH);
  const double bw = across * squareMm, bh = down * squareMm;
  // Centred in the height above the caption strip; the two caption lines, 7 and 12 mm under the
  // board, stay within its 14 mm.
  const double x0 = (sheetW - bw) / 2, y0 = (sheetH - caption - bh) / 2;
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (int r = 0; r < down; ++r)
    for (int c = 0; c < across; ++c)
      if ((r + c) % 2 == 0) cairo_rectangle(cr, x0 + c * squareMm, y0 + r * squareMm, squareMm, squareMm);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  text(cr, sheetW / 2, y0 + bh + 7,
       fmt::format("Calibration board: {} x {} inner corners, squares of {} mm. Print at actual size and measure "
                   "a square.",
                   cols, rows, mm(squareMm)),
       3.2, true);
  text(cr, sheetW / 2, y0 + bh + 12,
       fmt::format("arbook calibrate --board {}x{} --square {} --images DIR --output camera.yml", cols, rows,
                   mm(squareMm)),
       3.2, true);
  pdf.finish();
}

#else

bool available() { return false; }

// A placeholder ratio, not read from the picture; printPages asks available() before it gets here.
double pictureAspect(const std::filesystem::path&) { return 1.0; }

Written writeBooks(const std::vector<PrintBook>&, const std::filesystem::path&,
                   const std::function<void(const PrintBook&, const std::vector<Sheet>&)>&) {
  throw std::runtime_error("this build of arbook cannot print: it was built without cairo");
}

void writeBoard(const std::filesystem::path&, int, int, double) {
  throw std::runtime_error("this build of arbook cannot print: it was built without cairo");
}

#endif

}  // namespace arbook::print
