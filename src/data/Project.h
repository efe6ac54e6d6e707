#pragma once
// The open project.

#include "data/TAVO_Project.h"

namespace tavo {

class Project {
public:
    explicit Project(const TAVO_Project& header) : Header(header) {}
    virtual ~Project() = default;
    TAVO_Project Header;
};

}  // namespace tavo
