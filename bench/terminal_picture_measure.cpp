// Shows the title screen or a strip chart on the terminal this runs in, as korax's front end
// draws it (sixel, kitty or symbols, from KORAX_GRAPHICS; sixel when unset), and writes what
// the terminal should show: the framebuffer scaled to the window's cells as a PPM, for a
// screenshot to be compared with (bench/terminal_pictures does it under Xvfb), and the window's
// cells and the bytes written to EXPECTED.ppm.txt (not to the terminal, which is photographed).
//   terminal_picture_measure title|chart EXPECTED.ppm [SECONDS]
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "host/frame_presenter.hpp"
#include "host/write_all.hpp"
#include "support/scenes.hpp"
#include "term/cga_palette.hpp"
#include "term/pixel_picture.hpp"
#include "term/sequences.hpp"

namespace {

using korax::Pictures;

Pictures PicturesFromEnvironment() {
  const char* env = std::getenv("KORAX_GRAPHICS");
  const std::string name = env == nullptr ? "sixel" : env;
  if (name == "kitty") return Pictures::kKitty;
  if (name == "symbols") return Pictures::kSymbols;
  return Pictures::kSixel;
}

// Counts the bytes written on their way to the terminal.
class CountingSink : public korax::ByteSink {
 public:
  explicit CountingSink(int fd) : out_(fd) {}
  void Write(std::string_view bytes) override {
    written += bytes.size();
    out_.Write(bytes);
  }
  std::size_t written = 0;

 private:
  korax::DescriptorSink out_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: terminal_picture_measure title|chart EXPECTED.ppm [SECONDS]\n");
    return 2;
  }
  const std::string scene = argv[1];
  const std::optional<korax::GraphicsScreen> graphics =
      scene == "title" ? korax::testing::TitleScene() : korax::testing::ChartScene();
  if (!graphics) {
    std::fprintf(stderr, "the fonts are not installed (hershey-fonts-data, console-data)\n");
    return 1;
  }
  // Terminals tell their pixels, and settle on their size, only once their window is up: the
  // size is taken when it has not changed for 300 ms (within 2 s).
  winsize ws{};
  winsize last{};
  int steady = 0;
  for (int i = 0; i < 40 && steady < 6; ++i) {
    ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws);
    const bool same = ws.ws_row == last.ws_row && ws.ws_col == last.ws_col &&
                      ws.ws_xpixel == last.ws_xpixel && ws.ws_ypixel == last.ws_ypixel;
    steady = same && ws.ws_ypixel > 0 ? steady + 1 : 0;
    last = ws;
    usleep(50'000);
  }
  const korax::TerminalSize size{ws.ws_row, ws.ws_col, ws.ws_xpixel, ws.ws_ypixel};

  // What the terminal should show over the 80 x 25 cells, in the EGA colours.
  const int cell_width = size.columns > 0 ? size.width_px / size.columns : 0;
  const int cell_height = size.rows > 0 ? size.height_px / size.rows : 0;
  korax::IndexedPicture expected;
  korax::ScalePicture(*graphics, cell_width * korax::kScreenColumns,
                      cell_height * korax::kScreenRows, expected);
  std::ofstream ppm(argv[2], std::ios::binary);
  ppm << "P6\n" << expected.width << " " << expected.height << "\n255\n";
  for (const std::uint8_t c : expected.pixels) {
    const korax::Rgb& rgb = korax::kCgaPalette[c];
    ppm.put(static_cast<char>(rgb.r)).put(static_cast<char>(rgb.g)).put(static_cast<char>(rgb.b));
  }
  ppm.close();

  CountingSink sink(STDOUT_FILENO);
  {
    korax::FramePresenter presenter(
        sink, korax::TerminalCapabilities{korax::ColourDepth::k256, true, PicturesFromEnvironment(),
                                          korax::EraseAbilities{}});
    presenter.Resize(size);
    sink.Write(korax::kClearScreen);
    const korax::TextScreen text;
    presenter.Present(text, *graphics, korax::PresentReason::kIdle, 1'000'000'000);
    std::ofstream note(std::string(argv[2]) + ".txt");
    note << size.columns << " x " << size.rows << " cells of " << cell_width << " x " << cell_height
         << " pixels: " << sink.written << " bytes\n";
    note.close();  // the terminal is closed under it once photographed
    sleep(argc > 3 ? static_cast<unsigned>(std::atoi(argv[3])) : 10U);
    presenter.Leave();
  }
  return 0;
}
