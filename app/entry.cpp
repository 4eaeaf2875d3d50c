// The process entry: the framework runs the application object the program defines, with the
// program's resources.
#include "platform/framework/afxwin.h"
#include "res/program_resources.h"

int main(int argc, char** argv) { return platform::RunApplication(argc, argv, komalore_res::ProgramResources()); }
