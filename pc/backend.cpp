// What the core holds for the host (pc/backend.h): the backend it runs on,
// the game's stage signal, a close request on its way to the game, and the
// game's state writer.
#include "pc/backend.h"

namespace {

struct HostEdges {
    const Backend* backend = nullptr;
    bool stage_active = false;
    bool close_requested = false;
};
HostEdges edges;
// The game registers it once; it stays across power-ons.
StateWriter state_writer = nullptr;

}  // namespace

const Backend* machine_backend()
{
    return edges.backend;
}

void machine_attach_backend(const Backend* opened)
{
    edges.backend = opened;
}

bool machine_stage_active()
{
    return edges.stage_active;
}

void machine_request_close()
{
    edges.close_requested = true;
}

bool machine_close_requested()
{
    return edges.close_requested;
}

void machine_forget_close_request()
{
    edges.close_requested = false;
}

StateWriter machine_state_writer_get()
{
    return state_writer;
}

void backend_power_on()
{
    edges = HostEdges{};
}

// ---- pc/pc.h, pc/host.h ------------------------------------------------------------

void pc_set_stage_active(bool active)
{
    edges.stage_active = active;
}

void host_set_state_writer(StateWriter writer)
{
    state_writer = writer;
}
