#pragma once

#include <QString>

// Section 6 of kzo_bench: the ordering road's round trips through the latency relay.
struct RoundTripSetup
{
    QString relay; // the latency relay's executable
    int serverPort = 0;
    QString database; // the demo edition's database, demo shop loaded
    QString password; // of the demo edition's account
    // Runs of the road per delay: the best wait of each action counts, so
    // that one run disturbed by the machine's other work does not decide a row.
    int runs = 5;
};

// Prints the table; returns whether every target was met.
bool benchRoundTrips(const RoundTripSetup &setup);
