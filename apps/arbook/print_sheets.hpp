#pragma once
// Printing the books: their pages at their printed size on A4 sheets, with
// crop marks and each page's name and size in the margin, and the camera
// calibration chessboard. Written as PDF with cairo.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace arbook::print {

inline constexpr double kA4Short = 210.0;  // mm
inline constexpr double kA4Long = 297.0;   // mm
inline constexpr double kMarkSpace = 5.0;  // mm kept free around a page for its crop marks and caption
inline constexpr double kHeader = 10.0;    // mm at the top of a sheet for its heading

// One page to print: its picture and its printed size.
struct PrintPage {
  std::string name;     // printed beside it
  std::filesystem::path picture;
  double widthMm = 0, heightMm = 0;
};

// One book: a heading for its sheets and its pages in order.
struct PrintBook {
  std::string title;
  std::vector<PrintPage> pages;
};

// Where pages sit on a sheet: the sheet's size and, per page on it, the
// index of the page in its book and the top left corner of its trimmed edge.
struct Placed {
  std::size_t page;
  double x, y;  // mm from the sheet's top left corner
};
struct Sheet {
  double widthMm, heightMm;
  std::vector<Placed> pages;
};

// Lays a book's pages out on A4 sheets in their order, as many to a sheet as
// fit with room for their marks, in whichever orientation holds more.
// Throws when a page is too large for a sheet, naming it and its size.
std::vector<Sheet> layOut(const std::vector<PrintPage>& pages);

// Writes the books into one PDF, each book from a new sheet. The file is
// written beside `out` first and put in place only when complete. `progress`
// is told each book as it is written. Throws on an unreadable picture or an
// unwritable file, naming it; `out` is then left as it was.
struct Written {
  int sheets = 0, pages = 0;
};
Written writeBooks(const std::vector<PrintBook>& books, const std::filesystem::path& out,
                   const std::function<void(const PrintBook&, const std::vector<Sheet>&)>& progress = {});

// Writes a chessboard with `cols` x `rows` inner corners of `squareMm` squares,
// centred on an A4 sheet with its size stated under it. Throws when it does
// not fit, naming the largest square that would.
void writeBoard(const std::filesystem::path& out, int cols, int rows, double squareMm);

// A page picture's height over its width. Throws when it is missing or cannot
// be decoded, naming the file.
double pictureAspect(const std::filesystem::path& picture);

// Whether this build can print (it needs cairo).
bool available();

}  // namespace arbook::print
