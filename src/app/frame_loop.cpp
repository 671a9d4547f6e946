/*
 * Runs the caller's steps against the host in a fixed order, counting a frame only after it is
 * presented.
 */
#include "app/frame_loop.hpp"

namespace orro {

long run_frame_loop(FrameHost& host, const FrameSteps& steps, int frames_per_second, long exit_after_frames,
    const SkipFrame& skip_frame)
{
    long presented = 0;
    for (;;) {
        for (const InputEvent& event : host.events()) {
            if (!steps.handle_event(event))
                return presented;
        }
        steps.update();
        if (skip_frame && skip_frame()) {
            // Skipped frames wait too; otherwise the loop would spin without pause while nothing
            // is drawn.
            host.wait(frames_per_second);
            continue;
        }
        steps.draw(host.surface());
        host.present();
        // The count is at least 1 here, so a limit of 0 or below never matches.
        if (++presented == exit_after_frames)
            return presented;
        host.wait(frames_per_second);
    }
}

} // namespace orro
