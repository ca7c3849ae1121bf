#pragma once
// Names a table row's test after its `name` field.
#include <string>

#include <gtest/gtest.h>

struct RowName {
    template <typename Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};
