// The outcome of a mesher phase and the one way a phase ends in failure.
//
// Every phase of the mesh job (rough mesh, refinement, quality, neighbour lists and
// tables) runs through runMeshPhase. A MeshRefusal (a figure the mesher will not mesh)
// or MeshFailure (a state the mesher cannot continue from), or any other exception,
// ends it in failMesh: the mesh and both integration tables are emptied, the mesh is
// marked missing and the reason is shown once through the message sink.
#pragma once

#include <exception>
#include <functional>
#include <string>

#include "common/document.h"
#include "mesh/context.h"

namespace quav {

enum class MeshStatus { Done, Cancelled, Failed };

struct MeshOutcome {
    MeshStatus status = MeshStatus::Done;
    std::string message;  // why it failed; already shown through the message sink
};

// The caption of the mesher's messages.
inline constexpr const char* kMeshCaption = "Generate mesh";

// The message a failed phase shows: a refusal's own text, otherwise "The mesh could not
// be made: " and the reason.
std::string meshFailureText(const std::exception& e);

// Empties GP, CT and both integration tables (clearMesh), sets mesh_phase 1, shows `why`
// through the message sink with the caption kMeshCaption and returns Failed with `why`.
MeshOutcome failMesh(Document& doc, MeshContext& mc, const std::string& why);

// Runs `phase`; an exception ends it in failMesh with meshFailureText.
MeshOutcome runMeshPhase(Document& doc, MeshContext& mc, const std::function<MeshStatus()>& phase);

}  // namespace quav
