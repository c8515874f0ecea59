package com.example;

/** The Java counterpart of the bridge tests' in-process utility class: one method per value type. */
public final class Util {
    public static final int LIMIT = 128;
    public static final String NAME = "util";
    public static Object current = new Bundle();

    private static int touches;

    private Util() {}

    public static int twice(int value) { return value * 2; }
    public static boolean not(boolean value) { return !value; }
    public static float half(float value) { return value / 2; }
    public static double half(double value) { return value / 2; }
    public static String join(String text, int number) { return (text == null ? "null" : text) + ":" + number; }
    public static String nothing() { return null; }
    public static void boom() { throw new RuntimeException("disk on fire"); }
    public static void fail() { throw new IllegalStateException("closed"); }
    public static void touch() { touches++; }
    public static int touched() { return touches; }
    public static Bundle bundle() { return new Bundle(); }
    public static Bundle noBundle() { return null; }
}
