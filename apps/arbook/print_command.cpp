// arbook pages print: a book's pages as a PDF to print at their real size.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <memory>
#include <optional>

#include "apps/arbook/app_classes.hpp"
#include "apps/arbook/book_scenes.hpp"
#include "apps/arbook/commands.hpp"
#include "apps/arbook/print_sheets.hpp"
#include "platform/backends/vision/camera_tracker.hpp"
#include "platform/core/content.hpp"
#include "platform/core/display_names.hpp"
#include "platform/runtime/engine.hpp"

namespace arbook {

namespace {

struct PrintOptions {
  std::string content;
  std::string scene;
  std::string out;
};

// Any exception in loading, layout or writing ends in one error line and kBadInput, and the output
// file is then left as it was.
int printPages(const PrintOptions& opt, std::ostream& out, std::ostream& err) {
  // Asked first because the build without cairo still answers pictureAspect with 1.0, so the run
  // would otherwise get as far as writeBooks before failing.
  if (!print::available()) {
    err << "error: pages print: this build of arbook was made without cairo and cannot write PDF\n";
    return kBadInput;
  }
  registerAllClasses();
  std::optional<BookScenes> chosen = bookScenes(opt.content, opt.scene, err);
  if (!chosen) return kBadInput;
  const std::shared_ptr<const platform::Content> content = chosen->content;
  const std::vector<std::string>& scenes = chosen->scenes;
  std::vector<print::PrintBook> books;
  try {
    const auto names = platform::DisplayNames::load(content->folder());
    for (const std::string& scene : scenes) {
      // Each scene gets an engine of its own, so nothing from the scene before is still open when
      // its pages are listed.
      platform::Engine engine;
      engine.log().setConsole(false);
      engine.setContent(content);
      engine.openScene(scene);
      print::PrintBook book{platform::vision::bookOfScene(*content, scene), {}};
      for (const auto& page : platform::vision::scenePages(engine)) {
        // Scene units are metres; the height follows from the picture's aspect, as for the tracker.
        const double w = page.width * 1000.0;
        // A page 0.12 m wide with a picture of 800 x 1200 pixels becomes 120 mm wide and 120 * 1.5
        // = 180 mm high.
        book.pages.push_back({std::string(names.shown(platform::DisplayNames::Kind::Page, page.name)), page.file, w,
                              w * print::pictureAspect(page.file)});
      }
      // A scene without pages is passed over without a word; it becomes an error only if no book
      // is left at the end.
      if (book.pages.empty()) continue;
      if (opt.scene.empty()) {
        // Every book: one whose pages cannot be printed on A4 (a demo's
        // unsized pages) is left out with a warning, not the whole run.
        try {
          // The result is dropped: this is a trial that only shows whether layOut throws.
          // writeBooks lays out all books again, and one throw there would end the whole run. With
          // --scene the trial is skipped, so the same exception reaches the outer catch and fails
          // the command.
          print::layOut(book.pages);
        } catch (const std::exception& e) {
          err << "warning: scene '" << scene << "': " << e.what() << "; book left out\n";
          continue;
        }
      }
      books.push_back(std::move(book));
    }
    if (books.empty()) {
      err << "error: " << (opt.scene.empty() ? std::string("the content") : "scene '" + opt.scene + "'")
          << " has no pages to print\n";
      return kBadInput;
    }
    // The callback runs before the book's sheets are drawn, and the flush shows its line while the
    // pictures are still being decoded.
    const auto written = print::writeBooks(books, opt.out, [&](const auto& book, const auto& sheets) {
      out << fmt::format("{}: {} pages on {} sheets\n", book.title, book.pages.size(), sheets.size()) << std::flush;
    });
    out << fmt::format("{}: {} pages on {} A4 sheets; print at actual size\n", opt.out, written.pages,
                       written.sheets);
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  return kOk;
}

}  // namespace

int writeBoardPdf(const std::string& file, int cols, int rows, double squareMm, std::ostream& out,
                  std::ostream& err) {
  // No call to available() is needed here: without cairo writeBoard throws, and that is reported
  // like a board that does not fit.
  try {
    print::writeBoard(file, cols, rows, squareMm);
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  out << fmt::format("{}: a board of {}x{} inner corners, squares of {} mm; print it at actual size\n", file, cols,
                     rows, squareMm);
  return kOk;
}

Command addPagesPrintCommand(CLI::App& pages) {
  // CLI11 keeps references to these fields and fills them when it parses, after this function has
  // returned. The copy of the pointer in the returned lambda keeps them alive until the command
  // runs.
  auto opt = std::make_shared<PrintOptions>();
  // Set before the options are added, since capture_default_str reads the value at that moment for
  // the help text.
  opt->content = defaultContent();
  CLI::App* p = pages.add_subcommand(
      "print", "Write a book's pages as a PDF of A4 sheets, each page at its printed size with crop marks");
  p->add_option("--content", opt->content, "Content folder with catalogue.json")->capture_default_str();
  p->add_option("--scene", opt->scene, "Only this scene's book (default: every book, each from a new sheet)");
  p->add_option("--out", opt->out, "PDF file to write")->required();
  return {p, [opt](std::ostream& out, std::ostream& err) { return printPages(*opt, out, err); }};
}

}  // namespace arbook
