// The program's resources as one set, for the entry point to hand to the framework.
#pragma once

#include "platform/windows/resources.h"

namespace komalore_res {

const platform::ResourceSet& ProgramResources();

}  // namespace komalore_res
