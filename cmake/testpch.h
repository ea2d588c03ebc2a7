// The test framework's headers every test program includes, compiled once.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
