// The title and the strip chart drawn by the program itself over the fakes.
#include "support/scenes.hpp"

#include <string>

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

std::optional<GraphicsScreen> ChartScene() {
  ScriptedPeer peer;
  Rig rig(&peer);
  rig.keys.Enter().Enter().Key(keys::kF3).Type("0\r1\r7\r");
  peer.SendAt(Ms(100), "155\r");
  const int values[] = {60, 0, -100, -170, -172, -5000, -174, -90, 30};
  for (int i = 1; i < 80; ++i) {
    peer.SendAt(Ms(100 + 50.0 * i), std::to_string(values[i % std::size(values)]) + "\r");
  }
  const int result = rig.Run([](Korax& k) {
    AskPortAndDrawScreen(k);
    TerminalLoop(k);
  });
  if (result != kScriptDone || !rig.k.graphics.active() || !rig.k.graphics.text_font.loaded()) {
    return std::nullopt;
  }
  if (rig.k.PlotX != 6 + 79 * 7) return std::nullopt;  // not every answer plotted
  return rig.k.graphics;
}

}  // namespace korax::testing
