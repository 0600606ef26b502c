// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of Pelda01 writes or reads.
#ifndef PELDA01_H
#define PELDA01_H

#include <intrins.h>

// ---- core registers ----------------------------------------------------------------------
sfr P0        = 0x80;
sfr SP        = 0x81;
sfr DPL       = 0x82;
sfr DPH       = 0x83;
sfr PCON      = 0x87;
sfr P1        = 0x90;
sfr IE        = 0xA8;
sfr PSW       = 0xD0;
sfr ACC       = 0xE0;
sfr B         = 0xF0;

// ---- peripherals (placeholders) -----------------------------------------------------------
sfr P0IO      = 0x84;
sfr P0PU      = 0x85;
sfr P0OD      = 0x86;
sfr P0DB      = 0x89;
sfr P1IO      = 0x8A;
sfr P1PU      = 0x8B;
sfr P1OD      = 0x8C;
sfr P1DB      = 0x8D;
sfr DBTSR     = 0x8E;
sfr P0FSRH    = 0x8F;
sfr P0FSRL    = 0x91;
sfr P1FSRH    = 0x92;
sfr P1FSRL    = 0x93;
sfr PCI       = 0x94;
sfr IE1       = 0x95;
sfr SYSCON_AR = 0x96;
sfr SCCR      = 0x97;
sfr ADCM      = 0x98;
sfr ADCM1     = 0x99;
sfr ADCRH     = 0x9A;
sfr ADCRL     = 0x9B;
sfr BODR      = 0x9C;
sfr EIEDGEP   = 0x9D;
sfr EIEDGEN   = 0x9E;
sfr T0CR      = 0x9F;
sfr T0CR1     = 0xA0;
sfr T0DRH     = 0xA1;
sfr T0DRL     = 0xA2;
sfr PWM0PRH   = 0xA3;
sfr PWM0PRL   = 0xA4;
sfr PWM0DRH   = 0xA5;
sfr PWM0DRL   = 0xA6;
sfr T1CR      = 0xA7;
sfr T1CR1     = 0xA9;
sfr T1DRH     = 0xAA;
sfr T1DRL     = 0xAB;
sfr PWM1PRH   = 0xAC;
sfr PWM1PRL   = 0xAD;
sfr PWM1DRH   = 0xAE;
sfr PWM1DRL   = 0xAF;
sfr T2CR      = 0xB0;
sfr T2DR      = 0xB1;
sfr WDTR      = 0xB2;
sfr WDTMR     = 0xB3;

// ---- bits --------------------------------------------------------------------------------
sbit EA        = IE^7;

// ---- interrupt enable helpers used by the generated main() ------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
