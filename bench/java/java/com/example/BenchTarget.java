package com.example;

/** The static method the bridge benchmark calls. */
public final class BenchTarget {
    private BenchTarget() {}

    public static int twice(int value) { return value * 2; }
}
