/*
 * Formats the log's markers: errors as a four-digit number in a frame of one or two blanks by
 * return code, warnings always with two.
 */
#include "solver/markers.h"

#include "platform/numfmt.h"

namespace quav::solver {

std::string errorMarker(int code)
{
    // Only these four codes take the one-blank frame; every other code, listed or not, takes the
    // two-blank one.
    const bool narrow = code == RunNotWritten || code == RunNewtonFailed || code == RunFloating || code == RunException;
    return platform::format(narrow ? " ! E%04d !" : " !  E%04d  !", code);
}

std::string warningMarker(int number) { return platform::format(" ?  W%04d  ?", number); }

}  // namespace quav::solver
