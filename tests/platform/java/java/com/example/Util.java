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

    // The other widths, told apart by their descriptors.
    public static final byte TINY = -7;
    public static final short SMALL = -300;
    public static final long BIG = 1L << 40;
    public static final char LETTER = '\u00e9';
    public static final int[] PRIMES = {2, 3, 5};
    public static final String[] NAMES = {"a", null, "c"};

    public static byte next(byte value) { return (byte) (value + 1); }
    public static short next(short value) { return (short) (value + 1); }
    public static long next(long value) { return value + 1; }
    public static char next(char value) { return (char) (value + 1); }

    public static boolean[] reversed(boolean[] a) { boolean[] r = new boolean[a.length]; for (int i = 0; i < a.length; i++) r[i] = a[a.length - 1 - i]; return r; }
    public static byte[] reversed(byte[] a) { byte[] r = new byte[a.length]; for (int i = 0; i < a.length; i++) r[i] = a[a.length - 1 - i]; return r; }
    public static char[] reversed(char[] a) { char[] r = new char[a.length]; for (int i = 0; i < a.length; i++) r[i] = a[a.length - 1 - i]; return r; }
    public static short[] reversed(short[] a) { short[] r = new short[a.length]; for (int i = 0; i < a.length; i++) r[i] = a[a.length - 1 - i]; return r; }
    public static int[] reversed(int[] a) { int[] r = new int[a.length]; for (int i = 0; i < a.length; i++) r[i] = a[a.length - 1 - i]; return r; }
    public static long[] reversed(long[] a) { long[] r = new long[a.length]; for (int i = 0; i < a.length; i++) r[i] = a[a.length - 1 - i]; return r; }
    public static float[] reversed(float[] a) { float[] r = new float[a.length]; for (int i = 0; i < a.length; i++) r[i] = a[a.length - 1 - i]; return r; }
    public static double[] reversed(double[] a) { double[] r = new double[a.length]; for (int i = 0; i < a.length; i++) r[i] = a[a.length - 1 - i]; return r; }
    public static String[] reversed(String[] a) { String[] r = new String[a.length]; for (int i = 0; i < a.length; i++) r[i] = a[a.length - 1 - i]; return r; }
    public static Object[] reversed(Object[] a) { Object[] r = new Object[a.length]; for (int i = 0; i < a.length; i++) r[i] = a[a.length - 1 - i]; return r; }

    /** The array's length, -1 for none. */
    public static int count(String[] a) { return a == null ? -1 : a.length; }
    public static int[] noNumbers() { return null; }
}
