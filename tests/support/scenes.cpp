// The title and the strip chart drawn by the program itself over the fakes.
#include "support/scenes.hpp"

#include <string>
#include <vector>

#include "console/keys.hpp"
#include "support/fake_platform.hpp"
#include "terminal/start_up.hpp"
#include "terminal/terminal_loop.hpp"
#include "terminal/title_screen.hpp"

namespace korax::testing {

std::optional<GraphicsScreen> TitleScene() {
  Rig rig;
  rig.keys.Enter();
  if (rig.Run(ShowTitleScreen) != kReturned) return std::nullopt;
  GraphicsScreen title = rig.k.graphics;
  title.set_active(true);  // as it was shown, before Enter
  return title;
}

std::optional<GraphicsScreen> ChartOf(std::string_view settings,
                                      std::span<const std::string> answers) {
  ScriptedPeer peer;
  Rig rig(&peer);
  rig.keys.Enter().Enter().Key(keys::kF3).Type(std::string(settings));
  // Back to back, as a drive that streams sends them, in one piece (the peer sorts what it is
  // given to send, which for many answers one by one would take long).
  std::string stream;
  for (const std::string& answer : answers) stream += answer + "\r";
  peer.SendAt(Ms(100), stream);
  const int result = rig.Run([](Korax& k) {
    AskPortAndDrawScreen(k);
    TerminalLoop(k);
  });
  if (result != kScriptDone || !rig.k.graphics.active() || !rig.k.graphics.text_font.loaded()) {
    return std::nullopt;
  }
  return rig.k.graphics;
}

std::optional<GraphicsScreen> ChartScene() {
  std::vector<std::string> answers = {"155"};
  const int values[] = {60, 0, -100, -170, -172, -5000, -174, -90, 30};
  for (int i = 1; i < 80; ++i) answers.push_back(std::to_string(values[i % std::size(values)]));
  std::optional<GraphicsScreen> chart = ChartOf("0\r1\r7\r", answers);
  if (!chart || chart->pen_x != 6 + 79 * 7) return std::nullopt;  // not every answer plotted
  return chart;
}

}  // namespace korax::testing
