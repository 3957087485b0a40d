/* The cost of starting any program at all on this machine: it returns at once. The benchmark
 * subtracts it to show what each client spends on its own work. */
int main(void) { return 0; }
