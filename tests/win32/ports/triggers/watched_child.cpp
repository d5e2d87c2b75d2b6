// A program for the watch tests to start and end: runs until the event
// named on its command line is set. A minute at most, so a test that
// fails leaves nothing running.
#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    const HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, argv[1]);
    if (!go)
        return 3;
    WaitForSingleObject(go, 60000);
    CloseHandle(go);
    return 0;
}
