// The process-wide facts a program of the launcher sets up during static
// initialisation, before WinMain.
#pragma once

// In this order: the Windows file access of the log and of the settings
// library, the OS level, the log's file name, the process log sink
// (the log file in the temporary folder), and the module name its records
// carry. Never throws; what cannot be found leaves the log without a file
// or the module "Unknown".
void initializeProcessFacts();
