/*
 * Runs a mesh phase and turns any std::exception it throws into one failure path, which empties
 * the mesh, marks it missing and shows the reason once.
 */
#include "mesh/phase.h"

#include "common/messagesink.h"
#include "mesh/kernel.h"

namespace quav {

std::string meshFailureText(const std::exception& e)
{
    if (dynamic_cast<const MeshRefusal*>(&e) != nullptr) return e.what();
    return std::string("The mesh could not be made: ") + e.what() + ".";
}

MeshOutcome failMesh(Document& doc, MeshContext& mc, const std::string& why)
{
    clearMesh(doc, mc);
    doc.mesh_phase = 1;
    messageSink().message(why, kMeshCaption);
    return {MeshStatus::Failed, why};
}

MeshOutcome runMeshPhase(Document& doc, MeshContext& mc, const std::function<MeshStatus()>& phase)
{
    std::string why;
    try {
        return {phase(), {}};
    } catch (const std::exception& e) {
        why = meshFailureText(e);
    }
    // Failure is handled after the catch block ends, so clearMesh and the message run once the
    // exception has been released rather than inside the handler.
    return failMesh(doc, mc, why);
}

}  // namespace quav
