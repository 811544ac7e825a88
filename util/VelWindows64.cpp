/*
 * The constructor of one static object fills a table of function pointers by name, and the
 * accessor returns a reference to it; another file's static initialiser may run before the table
 * is filled.
 */
#include "util/VelWindows64.h"

#include "base/SystemLibrary.h"

namespace {

// T must match the export's signature and calling convention, since the cast checks neither; going
// through void* avoids a warning about unrelated function types.
template <class T>
T Lookup(const TSystemLibrary& library, const char* name) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(library.Proc(name)));
}

// Holds Kernel32 from start-up to shutdown, so that the addresses stay valid while the program runs.
class TWow64Unit {
public:
  TWow64Unit() : FKernel(LoadSystemLibrary(L"Kernel32.dll")) {
    FFunctions.IsWow64Process = Lookup<TIsWow64Process>(FKernel, "IsWow64Process");
    FFunctions.Wow64EnableWow64FsRedirection =
        Lookup<TWow64EnableWow64FsRedirection>(FKernel, "Wow64EnableWow64FsRedirection");
    FFunctions.Wow64RevertWow64FsRedirection =
        Lookup<TWow64RevertWow64FsRedirection>(FKernel, "Wow64RevertWow64FsRedirection");
    FFunctions.Wow64DisableWow64FsRedirection =
        Lookup<TWow64DisableWow64FsRedirection>(FKernel, "Wow64DisableWow64FsRedirection");
  }
  // The body runs before the members are destroyed, so the pointers become null while FKernel
  // still holds the library.
  ~TWow64Unit() { FFunctions = TVelWow64Functions(); }  // the library goes with FKernel
  TWow64Unit(const TWow64Unit&) = delete;
  TWow64Unit& operator=(const TWow64Unit&) = delete;

  const TVelWow64Functions& Functions() const { return FFunctions; }

private:
  TSystemLibrary FKernel;
  TVelWow64Functions FFunctions;
};

const TWow64Unit unit;

}  // namespace

const TVelWow64Functions& VelWow64Functions() { return unit.Functions(); }
