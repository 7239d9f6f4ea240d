// What the core holds for the host (pc/backend.h): the backend it runs on,
// the game's stage signal and the words it says beside the picture, a close
// request on its way to the game, and the game's state writer.
#include "pc/backend.h"

#include "pc/clock.h"

#include <cstdio>
#include <cstring>

namespace {

// The game registers it once; it stays across power-ons.
StateWriter state_writer = nullptr;

}  // namespace

void machine_attach_backend(const Backend* opened)
{
    machine_host_edges.backend = opened;
    machine_events_changed();
}

StateWriter machine_state_writer_get()
{
    return state_writer;
}

void backend_power_on()
{
    machine_host_edges = HostEdges{};
}

// ---- pc/pc.h, pc/host.h ------------------------------------------------------------

void pc_set_stage_active(bool active)
{
    machine_host_edges.stage_active = active;
}

void pc_say_beside_picture(const char* words)
{
    auto& said = machine_host_edges.beside_picture;
    if (std::strncmp(said.data(), words, said.size() - 1) == 0)
        return;
    std::snprintf(said.data(), said.size(), "%s", words);
    ++machine_host_edges.beside_picture_said;
}

void host_set_state_writer(StateWriter writer)
{
    state_writer = writer;
}
