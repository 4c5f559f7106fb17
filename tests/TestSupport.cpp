#include "TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

TBitmap32 RandomBitmap(int32_t Width, int32_t Height, std::mt19937& Rng) {
    TBitmap32 b;
    b.SetSize(Width, Height);
    for (uint32_t& p : b.Bits)
        p = static_cast<uint32_t>(Rng());
    return b;
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
