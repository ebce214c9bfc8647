// The command-line host: imports a VXO file through the plug-in module, as the image editor would,
// and prints what the host received.

#include "host/CommandLineHost.h"

#ifndef KX_DEFAULT_MODULE
#define KX_DEFAULT_MODULE "vxo.k7x"
#endif

int main(int argc, char** argv)
{
    startCommandLineHost();
    return runCommandLineHost(argc, argv, KX_DEFAULT_MODULE);
}
