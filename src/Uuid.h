#pragma once
#include <string>

// A random (version 4) UUID in its canonical form: 36 lower-case characters, e.g.
// "3f2b8c1e-9d4a-4b7e-a1c2-5e6f7a8b9c0d".
std::string randomUuid();
