// The caller's counter cells (errors, warnings, step, time, stop flag, return code) are
// read by the caller's watcher thread while the run writes them. Each access goes
// through a relaxed atomic view of the plain cell, so a reader always sees a whole value.
#pragma once

#include <atomic>
#include <type_traits>

namespace quav::solver {

// The value takes the cell's type (a return code of QVSolverReturn goes into an int cell).
template <typename T>
inline void setCell(T* cell, std::type_identity_t<T> value)
{
    if (cell) std::atomic_ref<T>(*cell).store(value, std::memory_order_relaxed);
}

template <typename T>
inline T getCell(T* cell)
{
    return cell ? std::atomic_ref<T>(*cell).load(std::memory_order_relaxed) : T{};
}

inline void bumpCell(int* cell)
{
    if (cell) std::atomic_ref<int>(*cell).fetch_add(1, std::memory_order_relaxed);
}

}  // namespace quav::solver
