// app/: start-up and the frame loop of the programs: the configuration read first, the window, the fonts and
// colours, the screens built and switched between by their answers, and the whole window redrawn each frame.
// The top of the house: it may include every other folder, and no folder includes it. app.hpp holds the state
// table that switches between the screens; frame_loop.hpp the frame loop that orro and orro-widgets both
// run; this header the player's start-up.
#pragma once

namespace orro {

// Start-up and the frame loop of the player; returns the exit status. `--help` and `--version` print and
// return 0 without a window; any other argument is ignored.
int run_main(int argc, char** argv);

} // namespace orro
