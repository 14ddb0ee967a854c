// arbook calibrate: a camera's calibration file from chessboard pictures.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <cstdio>
#include <memory>

#include "apps/arbook/camera_options.hpp"
#include "apps/arbook/commands.hpp"
#include "apps/arbook/print_sheets.hpp"
#include "platform/backends/vision/calibration.hpp"
#include "platform/backends/vision/sources.hpp"

namespace arbook {

namespace {

namespace vision = platform::vision;

struct CalibrateOptions {
  std::string images, video, board = "9x6", output, boardPdf;
  double square = 1.0;
  int every = 1;
};

// Both uses of the command meet here: the board size is checked first because the PDF and the
// calibration both need it. Bad input and failures become one error line and kBadInput.
int calibrate(const CalibrateOptions& opt, std::ostream& out, std::ostream& err) {
  int cols = 0, rows = 0;
  char x = 0;
  // sscanf must fill all three values before they are looked at: '9x6' gives 9, 'x', 6, while '9'
  // stops after one value and '9,6' fails on the separator.
  if (std::sscanf(opt.board.c_str(), "%d%c%d", &cols, &x, &rows) != 3 || x != 'x' || cols < 2 || rows < 2 ||
      cols > 100 || rows > 100) {
    err << "error: --board: '" << opt.board << "': expected inner corners as COLSxROWS, each from 2 to 100\n";
    return kBadInput;
  }
  if (!opt.boardPdf.empty()) return writeBoardPdf(opt.boardPdf, cols, rows, opt.square, out, err);
  try {
    const vision::LensSetting lens;
    // The parse callback has made sure that one of the two was given, and the options exclude each
    // other, so an empty video name means the picture folder.
    auto source = opt.video.empty() ? vision::openImageFolder(opt.images, lens) : vision::openVideoFile(opt.video, lens);
    const auto c = vision::calibrateFromChessboard(*source, {cols, rows}, opt.square, opt.every);
    // Saving comes after the calibration, so when calibrateFromChessboard throws, the output file
    // has not been touched.
    vision::saveCalibration(opt.output, c);
    out << fmt::format("{}: {} of {} pictures show the board, {} distinct views; fx {:.1f}, fy {:.1f}, cx {:.1f}, "
                       "cy {:.1f}, rms {:.3f} px\n",
                       opt.output, c.boards, c.pictures, c.views, c.intrinsics.matrix(0, 0), c.intrinsics.matrix(1, 1),
                       c.intrinsics.matrix(0, 2), c.intrinsics.matrix(1, 2), c.rms);
  } catch (const std::exception& e) {
    err << "error: " << e.what() << '\n';
    return kBadInput;
  }
  return kOk;
}

}  // namespace

// The options write into the fields of `opt` during parsing, after this function has returned. The
// callback and the returned runner each hold the shared pointer, which keeps those fields alive.
Command addCalibrateCommand(CLI::App& app) {
  auto opt = std::make_shared<CalibrateOptions>();
  CLI::App* c = app.add_subcommand("calibrate", "Compute a camera's calibration file from pictures of a chessboard");
  auto* images = c->add_option("--images", opt->images, "Folder of still pictures of the board");
  auto* video = c->add_option("--video", opt->video, "Video of the board");
  images->excludes(video);
  c->add_option("--board", opt->board, "Inner corners of the board, COLSxROWS")->capture_default_str();
  c->add_option("--square", opt->square, "Side of one square (any unit)")->check(finiteRange(1e-6, 1e6))
      ->capture_default_str();
  c->add_option("--every", opt->every, "Use every Nth picture of a video")->check(CLI::Range(1, 10000))
      ->capture_default_str();
  auto* output =
      c->add_option("--output", opt->output, "Calibration file to write (.xml or .json by the name, else YAML)");
  auto* pdf = c->add_option("--board-pdf", opt->boardPdf,
                            "Instead: write the board as an A4 PDF to print, its squares --square millimetres "
                            "(default 25)");
  pdf->excludes(images)->excludes(video)->excludes(output);
  // What is required depends on --board-pdf, so it is settled here, once the command is parsed,
  // and not on the options themselves. count() tells a given --square from the default: the PDF
  // then uses 25, a calibration keeps 1.
  c->callback([images, video, output, pdf, opt, square = c->get_option("--square")] {
    if (pdf->count()) {
      if (!square->count()) opt->square = 25;
      return;
    }
    if (!images->count() && !video->count()) throw CLI::RequiredError("--images or --video");
    if (!output->count()) throw CLI::RequiredError("--output");
  });
  return {c, [opt](std::ostream& out, std::ostream& err) { return calibrate(*opt, out, err); }};
}

}  // namespace arbook
