// The graphics screen's picture in the EGA colours, encoded by chafa.
#include "host/pixel_encoder.hpp"

#include <chafa.h>

#include <algorithm>

#include "term/braille.hpp"
#include "term/cga_palette.hpp"

namespace korax {

// chafa's objects, made again only when the protocol or the size changes.
struct PixelEncoder::Chafa {
  ChafaTermInfo* term = nullptr;
  ChafaCanvasConfig* config = nullptr;
  ChafaCanvas* canvas = nullptr;
  PixelProtocol protocol = PixelProtocol::kSixel;
  int cell_width = 0;
  int cell_height = 0;

  Chafa() {
    chafa_set_n_threads(1);
    // The fallback description knows both the sixel and the kitty sequences; which one is
    // wanted was decided by asking the terminal.
    term = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
  }
  ~Chafa() {
    Drop();
    if (term != nullptr) chafa_term_info_unref(term);
  }
  void Drop() {
    if (canvas != nullptr) chafa_canvas_unref(canvas);
    if (config != nullptr) chafa_canvas_config_unref(config);
    canvas = nullptr;
    config = nullptr;
  }
  void Prepare(PixelProtocol want, int want_cell_width, int want_cell_height) {
    if (canvas != nullptr && want == protocol && want_cell_width == cell_width &&
        want_cell_height == cell_height) {
      return;
    }
    Drop();
    protocol = want;
    cell_width = want_cell_width;
    cell_height = want_cell_height;
    config = chafa_canvas_config_new();
    chafa_canvas_config_set_pixel_mode(
        config, want == PixelProtocol::kKitty ? CHAFA_PIXEL_MODE_KITTY : CHAFA_PIXEL_MODE_SIXELS);
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_canvas_config_set_geometry(config, kScreenColumns, kScreenRows);
    chafa_canvas_config_set_cell_geometry(config, cell_width, cell_height);
    // The picture has 16 flat colours: no dithering, no contrast stretching.
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    canvas = chafa_canvas_new(config);
  }
};

PixelEncoder::PixelEncoder() : chafa_(std::make_unique<Chafa>()) { font_.LoadDefault(); }

PixelEncoder::~PixelEncoder() = default;

namespace {

// The colour number of every pixel with the overlay's text drawn in.
void ComposeIndices(const GraphicsScreen& graphics, const BitmapFont& font,
                    std::vector<std::uint8_t>& out) {
  out.resize(static_cast<std::size_t>(kGraphicsWidth) * kGraphicsHeight);
  const std::uint8_t background = graphics.background & 0x0F;
  for (int y = 0; y < kGraphicsHeight; ++y) {
    const auto row = graphics.Row(y);
    auto* dest = out.data() + static_cast<std::size_t>(y) * kGraphicsWidth;
    for (int x = 0; x < kGraphicsWidth; ++x) {
      const std::uint8_t value = row[static_cast<std::size_t>(x)];
      dest[x] = value == 0 ? background : value;
    }
  }
  if (!font.loaded()) return;  // the pixels show through; the symbol output has the text
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = graphics.overlay().At(column, row);
      if (BlankOverlayCharacter(cell.ch)) continue;
      const std::uint8_t fg = cell.attr & 0x0F;
      for (int y = 0; y < kCellHeightPx; ++y) {
        auto* dest = out.data() +
                     static_cast<std::size_t>((row - 1) * kCellHeightPx + y) * kGraphicsWidth +
                     static_cast<std::size_t>((column - 1) * kCellWidthPx);
        for (int x = 0; x < kCellWidthPx; ++x) dest[x] = font.Lit(cell.ch, x, y) ? fg : background;
      }
    }
  }
}

// Scales colour numbers to width x height as RGB. Each output pixel covers a block of the
// picture and takes its first colour that is not the background, so thin lines survive a
// smaller picture and a larger one stays sharp in the exact colours.
void ScaleToRgb(std::span<const std::uint8_t> indices, std::uint8_t background, int width,
                int height, std::vector<std::uint8_t>& rgb) {
  rgb.resize(static_cast<std::size_t>(width) * height * 3);
  std::size_t at = 0;
  for (int ty = 0; ty < height; ++ty) {
    const int y0 = ty * kGraphicsHeight / height;
    const int y1 = std::max(y0 + 1, (ty + 1) * kGraphicsHeight / height);
    for (int tx = 0; tx < width; ++tx) {
      const int x0 = tx * kGraphicsWidth / width;
      const int x1 = std::max(x0 + 1, (tx + 1) * kGraphicsWidth / width);
      std::uint8_t colour = background;
      for (int y = y0; y < y1 && colour == background; ++y) {
        for (int x = x0; x < x1; ++x) {
          const std::uint8_t c =
              indices[static_cast<std::size_t>(y) * kGraphicsWidth + static_cast<std::size_t>(x)];
          if (c != background) {
            colour = c;
            break;
          }
        }
      }
      const Rgb& value = kCgaPalette[colour & 0x0F];
      rgb[at++] = value.r;
      rgb[at++] = value.g;
      rgb[at++] = value.b;
    }
  }
}

}  // namespace

std::span<const std::uint8_t> PixelEncoder::Compose(const GraphicsScreen& graphics, int width,
                                                    int height) {
  ComposeIndices(graphics, font_, indices_);
  ScaleToRgb(indices_, graphics.background & 0x0F, std::max(width, 1), std::max(height, 1), rgb_);
  return rgb_;
}

std::string PixelEncoder::Encode(const GraphicsScreen& graphics, PixelProtocol protocol,
                                 int width_px, int height_px) {
  const int cell_width = std::clamp(width_px / kScreenColumns, 1, 64);
  const int cell_height = std::clamp(height_px / kScreenRows, 1, 128);
  chafa_->Prepare(protocol, cell_width, cell_height);
  if (chafa_->canvas == nullptr) return {};
  const int width = cell_width * kScreenColumns;
  const int height = cell_height * kScreenRows;

  Compose(graphics, width, height);
  chafa_canvas_draw_all_pixels(chafa_->canvas, CHAFA_PIXEL_RGB8, rgb_.data(), width, height,
                               width * 3);
  GString* printed = chafa_canvas_print(chafa_->canvas, chafa_->term);
  if (printed == nullptr) return {};
  std::string out(printed->str, printed->len);
  g_string_free(printed, TRUE);
  return out;
}

}  // namespace korax
