// A run of a job written by a test, in this process.
#pragma once

#include "jobtext.h"
#include "runcells.h"
#include "solver/context.h"
#include "solver/run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace quav::solver::testing {

// One run of a job in this process, kept for its context and its files.
struct InProcessRun : RunCells {
    std::string dir, path;
    std::unique_ptr<RunContext> ctx;
    RunContext::PointSharing sharing = RunContext::PointSharing::automatic;  // for the run's element form
    int threads = 0;  // of the run's element-form sweeps (0: as the run decides)
    bool twinsByAttribute = true;

    InProcessRun(const std::string& folder, const std::string& jobText, int words_ = 1 << 20) : RunCells(words_)
    {
        dir = ::testing::TempDir() + folder + "/";
        std::filesystem::create_directories(dir);
        path = dir + "JOB.Q$DAT";
        std::ofstream(path, std::ios::binary) << jobText;
    }

    // Runs the job; more runs of the same job may follow (a restart, for example).
    void run()
    {
        ctx = std::make_unique<RunContext>(call(path));
        ctx->sharePoints = sharing;
        ctx->sweepThreads = threads;
        ctx->twinsByAttribute = twinsByAttribute;
        try {
            runJob(*ctx);
        } catch (...) {
            ctx->endWith(99);
        }
        ctx->closeAll();
    }

    // Value k (0-based) of node i in the final solution.
    double u(int i, int k = 0) const
    {
        return ctx->area.real[size_t(ctx->work.ipphi1) + size_t(ctx->p.nvar) * size_t(i) + size_t(k)];
    }

    std::string file(const std::string& extension) const
    {
        std::ifstream in(dir + "JOB" + extension, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& extension) const { return std::filesystem::exists(dir + "JOB" + extension); }
};

// The folder name of the running test.
inline std::string testFolder()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("solver_") + info->test_suite_name() + "_" + info->name();
    for (char& ch : name)
        if (ch == '/') ch = '_';
    return name;
}

}  // namespace quav::solver::testing
