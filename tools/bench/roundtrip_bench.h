#pragma once

#include <QString>

// Section 6 of kzo_bench: the ordering road's round trips through the latency relay.
struct RoundTripSetup
{
    QString relay; // the latency relay's executable
    int serverPort = 0;
    QString database; // the demo edition's database, demo shop loaded
    QString password; // of the demo edition's account
};

// Prints the table; returns whether every target was met.
bool benchRoundTrips(const RoundTripSetup &setup);
