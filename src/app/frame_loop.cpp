#include "app/frame_loop.hpp"

namespace orro {

long run_frame_loop(FrameHost& host, const FrameSteps& steps, int frames_per_second, long exit_after_frames)
{
    long presented = 0;
    for (;;) {
        for (const InputEvent& event : host.events()) {
            if (!steps.handle_event(event))
                return presented;
        }
        steps.update();
        steps.draw(host.surface());
        host.present();
        if (++presented == exit_after_frames)
            return presented;
        host.wait(frames_per_second);
    }
}

} // namespace orro
