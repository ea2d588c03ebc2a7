// A document model on a private data folder with its work folder "Marvik",
// and access to the files in it: the base of the state and settings file
// tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "manager/core/marvikdocmodel.h"
#include "tests/support/testsupport.h"

class WorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = dir / "Marvik";
        mkdir(work.c_str(), 0755);
        Configure(model);
    }
    void Configure(CMarvikDocModel& m) {
        m.SetDataFolder(dir.Path());
        m.SetWorkFolder(work);
    }
    std::string Read(const char* name) { return testsupport::ReadFile(work + "/" + name); }
    void Write(const char* name, const std::string& data) {
        testsupport::WriteFile(work + "/" + name, data);
    }

    testsupport::ScopedTestEnvironment env;
    testsupport::TempFolder dir;
    std::string work;
    CMarvikDocModel model;
};
